/*
 * Answers TWAIN triplets out of the fields of one FakeSourceManager, which the tests set and read.
 * The entry point finds it through current, which must be set before a session makes its first
 * call. It logs the triplet and dispatches on the data type; the helpers check the state, move it
 * on and fill the caller's record. A triplet in the wrong state leaves a condition code that the
 * next status query returns.
 */
#include "objects/media/twain/tests/fake_source_manager.h"

#include <cstdio>

using namespace twain;

FakeSourceManager* FakeSourceManager::current = nullptr;

namespace {

const uint16_t kSequenceError = 11;  // the status of a triplet out of its state

std::string triplet(uint32_t group, uint16_t data_type, uint16_t message)
{
    char text[40];
    // The group is decimal and the other two are four hex digits: DG_CONTROL, DAT_PARENT and
    // MSG_OPENDSM give "1/0004/0301".
    std::snprintf(text, sizeof text, "%u/%04x/%04x", unsigned(group), unsigned(data_type), unsigned(message));
    return text;
}

uint16_t refuse(FakeSourceManager& dsm)
{
    dsm.last_condition = kSequenceError;
    return TWRC_FAILURE;
}

uint16_t capability(FakeSourceManager& dsm, uint16_t message, TwCapability* cap)
{
    // The count can be negotiated only while the source is open but not yet enabled, so a session
    // has to set it before MSG_ENABLEDS.
    if (dsm.state != 4 || cap->Cap != CAP_XFERCOUNT) return refuse(dsm);
    if (message == MSG_GET) {
        cap->ConType = TWON_ONEVALUE;
        // The caller owns this container; until it is freed it stays in the platform's live set,
        // which the tests check.
        cap->hContainer = dsm.platform->AllocHandle(sizeof(TwOneValue));
        auto* one = static_cast<TwOneValue*>(dsm.platform->LockHandle(cap->hContainer));
        one->ItemType = TWTY_INT16;
        one->Item = dsm.own_count;
        return TWRC_SUCCESS;
    }
    auto* one = static_cast<TwOneValue*>(dsm.platform->LockHandle(cap->hContainer));
    dsm.count_types.push_back(one->ItemType);
    // Only the low 16 bits are kept, so a count of -1 is recorded as 0xFFFF.
    dsm.count_items.push_back(uint16_t(one->Item));
    // Type and value are recorded before this answer, so tests see the refused attempt as well.
    if (dsm.refuse_signed_count && one->ItemType == TWTY_INT16) return TWRC_CHECKSTATUS;
    return TWRC_SUCCESS;
}

uint16_t process_event(FakeSourceManager& dsm, TwEvent* event)
{
    if (dsm.state < 5) return refuse(dsm);
    switch (*static_cast<const int*>(event->pEvent)) {
    case kTransferReady:
        // With nothing to deliver the event is not the source's, and the state stays as it was.
        if (dsm.pictures.empty()) return TWRC_NOTDSEVENT;
        dsm.state = 6;
        event->TWMessage = MSG_XFERREADY;
        return TWRC_DSEVENT;
    case kCloseRequest: event->TWMessage = MSG_CLOSEDSREQ; return TWRC_DSEVENT;
    case kOtherSourceEvent: event->TWMessage = MSG_NULL; return TWRC_DSEVENT;
    default: return TWRC_NOTDSEVENT;
    }
}

uint16_t native_transfer(FakeSourceManager& dsm, void** handle)
{
    if (dsm.state != 6) return refuse(dsm);
    // A failure leaves state 6, while a cancelled transfer has already moved to 7 and still has to
    // be ended.
    if (dsm.transfer_fails) return TWRC_FAILURE;
    dsm.state = 7;
    if (dsm.transfer_cancelled) return TWRC_CANCEL;
    *handle = dsm.platform->MakeHandle(dsm.pictures.front());
    // The picture stays at the front of the list until MSG_ENDXFER removes it.
    return TWRC_XFERDONE;
}

uint16_t pending(FakeSourceManager& dsm, uint16_t message, TwPendingXfers* xfers)
{
    if (message == MSG_ENDXFER) {
        if (dsm.state != 7 && dsm.state != 6) return refuse(dsm);
        // States 6 and 7 are entered here only with a picture pending, so there is a first one to
        // remove.
        dsm.pictures.erase(dsm.pictures.begin());
    } else {
        if (dsm.state != 6 && dsm.state != 7) return refuse(dsm);
        dsm.pictures.clear();
    }
    xfers->Count = uint16_t(dsm.pictures.size());
    // With two pictures, the first MSG_ENDXFER gives a count of 1 and state 6, the second a count
    // of 0 and state 5.
    dsm.state = dsm.pictures.empty() ? 5 : 6;
    return TWRC_SUCCESS;
}

uint16_t QV_TWAIN_CALL fake_entry(TwIdentity* origin, TwIdentity* destination, uint32_t group, uint16_t data_type,
                                  uint16_t message, void* data)
{
    FakeSourceManager& dsm = *FakeSourceManager::current;
    // Handled before the log and the reset of last_condition, so it reports on the call before it
    // and leaves no entry.
    if (data_type == DAT_STATUS) {
        static_cast<TwStatus*>(data)->ConditionCode = dsm.last_condition;
        return TWRC_SUCCESS;
    }
    dsm.log.push_back(triplet(group, data_type, message));
    dsm.last_condition = 0;
    dsm.seen_app = *origin;
    bool to_source = destination != nullptr;
    switch (data_type) {
    case DAT_PARENT:
        if (message == MSG_OPENDSM) {
            if (dsm.state != 1) return refuse(dsm);
            dsm.parent = *static_cast<void**>(data);
            dsm.state = 3;
        } else {
            if (dsm.state != 3) return refuse(dsm);
            dsm.state = 1;
        }
        return TWRC_SUCCESS;
    case DAT_IDENTITY: {
        auto* source = static_cast<TwIdentity*>(data);
        if (message == MSG_GETDEFAULT || message == MSG_USERSELECT) {
            if (dsm.state != 3) return refuse(dsm);
            bool chosen = message == MSG_GETDEFAULT ? dsm.has_default : dsm.user_selects;
            // Neither answer goes through refuse, so the condition code stays 0.
            if (!chosen) return message == MSG_USERSELECT ? TWRC_CANCEL : TWRC_FAILURE;
            // MSG_OPENDS and the triplets sent to a source are accepted only with this number.
            source->Id = 42;
            std::strcpy(source->ProductName.text, "Fake Scanner");
            return TWRC_SUCCESS;
        }
        if (message == MSG_OPENDS) {
            if (dsm.state != 3 || source->Id != 42) return refuse(dsm);
            dsm.state = 4;
            return TWRC_SUCCESS;
        }
        // The remaining message closes the source, which must have been disabled first.
        if (dsm.state != 4) return refuse(dsm);
        dsm.state = 3;
        return TWRC_SUCCESS;
    }
    default: break;
    }
    if (!to_source || destination->Id != 42) return refuse(dsm);
    switch (data_type) {
    case DAT_CAPABILITY: return capability(dsm, message, static_cast<TwCapability*>(data));
    case DAT_USERINTERFACE: {
        auto* ui = static_cast<TwUserInterface*>(data);
        if (message == MSG_ENABLEDS) {
            if (dsm.state != 4) return refuse(dsm);
            ui->ModalUI = dsm.modal_ui;
            dsm.state = 5;
        } else {
            if (dsm.state != 5) return refuse(dsm);
            dsm.state = 4;
        }
        return TWRC_SUCCESS;
    }
    case DAT_EVENT: return process_event(dsm, static_cast<TwEvent*>(data));
    case DAT_IMAGEINFO:
        if (dsm.state != 6 || dsm.image_info_fails) return refuse(dsm);
        // The same width for every picture, whatever its DIB header says.
        static_cast<TwImageInfo*>(data)->ImageWidth = 2;
        return TWRC_SUCCESS;
    case DAT_IMAGENATIVEXFER: return native_transfer(dsm, static_cast<void**>(data));
    case DAT_PENDINGXFERS: return pending(dsm, message, static_cast<TwPendingXfers*>(data));
    default: return refuse(dsm);
    }
}

}  // namespace

bool FakeTwainPlatform::LoadManager(void** module, DsmEntryProc* entry)
{
    if (!library_present) return false;
    loaded = true;
    *module = this;
    *entry = fake_entry;
    return true;
}
