// A scripted mail server for the protocol tests, and a recorder of the
// progress reports a dialogue makes.
#pragma once

#include <algorithm>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "objects/media/mail/mail_channel.h"

// A server that answers with the given pieces in order, whatever it is
// sent, and records what it was sent. With no pieces left it has closed the
// connection.
class ScriptedChannel : public MailChannel {
public:
    explicit ScriptedChannel(std::vector<std::string> pieces) : pieces_(pieces.begin(), pieces.end()) {}

    int Send(const char* bytes, int count) override
    {
        sent.append(bytes, static_cast<size_t>(count));
        return count;
    }
    int Receive(char* buffer, int size) override
    {
        if (pieces_.empty()) return 0;
        std::string& piece = pieces_.front();
        size_t count = std::min(piece.size(), static_cast<size_t>(size));
        piece.copy(buffer, count);
        piece.erase(0, count);
        if (piece.empty()) pieces_.pop_front();
        return static_cast<int>(count);
    }
    std::string LastErrorText() override { return "connection closed"; }

    std::string sent;

private:
    std::deque<std::string> pieces_;
};

// Records every report; answers 0 to the transfer report number cancel_at.
struct Recorder {
    std::vector<std::pair<int, std::string>> events;
    int transfers = 0;
    int cancel_at = -1;

    static int Callback(int kind, const char* text, ScriptVM*, void* user)
    {
        auto* self = static_cast<Recorder*>(user);
        self->events.emplace_back(kind, text);
        if (kind == kMailTransferred && ++self->transfers == self->cancel_at) return 0;
        return 1;
    }
    MailProgress Progress() { return MailProgress{&Recorder::Callback, nullptr, this}; }
    std::vector<std::string> Texts(int kind) const
    {
        std::vector<std::string> texts;
        for (const auto& event : events)
            if (event.first == kind) texts.push_back(event.second);
        return texts;
    }
};
