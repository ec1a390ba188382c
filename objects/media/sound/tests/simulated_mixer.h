// A mixer in memory: destination lines with their sources, controls with
// values, and a log of every write.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "objects/media/sound/mixer_system.h"

// Line ids link the parts: the add_ methods return them, and controls are stored under a line id
// and a type, so a line is added before its controls. The mixer handle passed to the overrides is
// ignored. A write both replaces the stored values and adds to the log, so tests can check either.
class SimulatedMixer : public MixerSystem {
public:
    // open() does not look at devices; a caller learns that there is no mixer from device_count().
    uint32_t devices = 1;
    bool fails_to_open = false;
    // opened counts successful opens only, as a refused one returns before the increment.
    int opened = 0, closed = 0;
    std::vector<std::string> writes;  // "id:v,v,..."
    static constexpr uintptr_t kHandle = 0x4D1;

    // The destination's index is its position in the vector, which source_line() later uses to
    // find it again.
    uint32_t add_destination(uint32_t type, uint32_t channels)
    {
        MixerLine line;
        line.destination = (uint32_t)destinations_.size();
        line.line_id = next_line_++;
        line.component_type = type;
        line.channels = channels;
        destinations_.push_back({line, {}});
        return line.line_id;
    }
    // Starts from a copy of the destination's line, so the source carries the same destination
    // index. Returns 0 when no destination of that type has been added.
    uint32_t add_source(uint32_t destination_type, uint32_t type, uint32_t channels)
    {
        for (Destination& d : destinations_) {
            if (d.line.component_type != destination_type) continue;
            MixerLine line = d.line;
            line.line_id = next_line_++;
            line.component_type = type;
            line.channels = channels;
            d.sources.push_back(line);
            // The count must follow the list, because a search over the sources runs up to
            // connections.
            d.line.connections = (uint32_t)d.sources.size();
            return line.line_id;
        }
        return 0;
    }
    // A second control with the same line and type replaces the first. The item count is the
    // length of the list, so a control without a list has 0 items.
    uint32_t add_control(uint32_t line_id, uint32_t type, uint32_t minimum, uint32_t maximum,
                         std::vector<uint32_t> values, std::vector<MixerListItem> list = {})
    {
        Control c;
        c.info.id = next_control_++;
        c.info.minimum = minimum;
        c.info.maximum = maximum;
        c.info.items = (uint32_t)list.size();
        c.values = std::move(values);
        c.list = std::move(list);
        controls_[{line_id, type}] = c;
        return c.info.id;
    }
    // The id must come from add_control(), since the result of find() is dereferenced without a
    // test.
    std::vector<uint32_t> values(uint32_t control_id) const { return find(control_id)->values; }

    uint32_t device_count() override { return devices; }
    uintptr_t open() override
    {
        if (fails_to_open) return 0;
        opened++;
        return kHandle;
    }
    void close(uintptr_t) override { closed++; }
    std::string name(uintptr_t) override { return "Simulated Mixer"; }
    bool destination_line(uintptr_t, uint32_t type, MixerLine* line) override
    {
        // The comma expression copies the line out and then returns true.
        for (const Destination& d : destinations_)
            if (d.line.component_type == type) return *line = d.line, true;
        return false;
    }
    bool source_line(uintptr_t, uint32_t destination, uint32_t source, MixerLine* line) override
    {
        if (destination >= destinations_.size() || source >= destinations_[destination].sources.size()) return false;
        *line = destinations_[destination].sources[source];
        return true;
    }
    // Destinations and sources share one run of ids, so both are searched.
    bool line_by_id(uintptr_t, uint32_t id, MixerLine* line) override
    {
        for (const Destination& d : destinations_) {
            if (d.line.line_id == id) return *line = d.line, true;
            for (const MixerLine& s : d.sources)
                if (s.line_id == id) return *line = s, true;
        }
        return false;
    }
    bool line_control(uintptr_t, uint32_t line_id, uint32_t type, MixerControl* control) override
    {
        auto it = controls_.find({line_id, type});
        if (it == controls_.end()) return false;
        *control = it->second.info;
        return true;
    }
    bool get_values(uintptr_t, uint32_t id, uint32_t channels, uint32_t items, std::vector<uint32_t>* out) override
    {
        const Control* c = find(id);
        if (!c) return false;
        *out = c->values;
        // The answer has the size that was asked for: missing values are filled with 0 and surplus
        // ones dropped. An item count of 0 counts as 1, so two channels without items give two
        // values.
        out->resize((size_t)channels * (items ? items : 1));
        return true;
    }
    // The channel and item counts are ignored and the vector is stored as it comes, so its length
    // shows how many values the caller sent. An unknown id is not logged.
    bool set_values(uintptr_t, uint32_t id, uint32_t, uint32_t, const std::vector<uint32_t>& in) override
    {
        Control* c = find(id);
        if (!c) return false;
        c->values = in;
        std::string entry = std::to_string(id) + ":";
        for (size_t i = 0; i < in.size(); ++i) entry += (i ? "," : "") + std::to_string(in[i]);
        writes.push_back(entry);
        return true;
    }
    bool list_items(uintptr_t, uint32_t id, uint32_t, std::vector<MixerListItem>* list) override
    {
        const Control* c = find(id);
        if (!c) return false;
        *list = c->list;
        return true;
    }

private:
    struct Destination {
        MixerLine line;
        std::vector<MixerLine> sources;
    };
    struct Control {
        MixerControl info;
        std::vector<uint32_t> values;
        std::vector<MixerListItem> list;
    };
    // The map is keyed by line and type, so finding a control by its id means walking through the
    // entries.
    const Control* find(uint32_t id) const
    {
        for (const auto& entry : controls_)
            if (entry.second.info.id == id) return &entry.second;
        return nullptr;
    }
    // Reuses the const search; casting the const away is valid because this overload runs on a
    // non-const object.
    Control* find(uint32_t id) { return const_cast<Control*>(static_cast<const SimulatedMixer*>(this)->find(id)); }

    std::vector<Destination> destinations_;
    std::map<std::pair<uint32_t, uint32_t>, Control> controls_;
    // Test fixtures rely on this start value as the id of the first line added.
    uint32_t next_line_ = 0xFFFF0000;
    // Ids count up from 1 in the order of the add_control() calls, which lets a test name a
    // control by number in the expected log.
    uint32_t next_control_ = 1;
};
