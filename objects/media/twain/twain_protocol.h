// The parts of the TWAIN protocol this application speaks: the structures
// (2-byte packed, as the Source Manager lays them out), the operation
// triplets and the return codes.
#pragma once

#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
// On 32-bit Windows the called function removes the arguments; a caller that disagreed would
// unbalance the stack.
#define QV_TWAIN_CALL __stdcall
#else
#define QV_TWAIN_CALL
#endif

#pragma pack(push, 2)

struct TwStr32 {
    // The terminating zero has to fit too, which leaves 33 characters.
    char text[34];
};

struct TwVersion {
    uint16_t MajorNum;
    uint16_t MinorNum;
    uint16_t Language;
    uint16_t Country;
    TwStr32 Info;
};

struct TwIdentity {
    uint32_t Id;
    TwVersion Version;
    uint16_t ProtocolMajor;
    uint16_t ProtocolMinor;
    // Starts at byte 50, which is not a multiple of 4, so the default alignment would push it to
    // 52.
    uint32_t SupportedGroups;
    TwStr32 Manufacturer;
    TwStr32 ProductFamily;
    TwStr32 ProductName;
};
// 4 for Id, 42 for the version, 2 + 2 for the protocol, 4 for the groups and 3 x 34 for the names
// make 156.
static_assert(sizeof(TwIdentity) == 156, "the identity record is 156 bytes");

struct TwStatus {
    uint16_t ConditionCode;
    uint16_t Reserved;
};

struct TwEvent {
    void* pEvent;  // the window message
    uint16_t TWMessage;
};

struct TwUserInterface {
    uint16_t ShowUI;
    // An answer: the source writes it while MSG_ENABLEDS is handled.
    uint16_t ModalUI;
    void* hParent;
};

struct TwCapability {
    uint16_t Cap;
    uint16_t ConType;
    // A handle and not an address: it must be locked to reach the container, whose layout ConType
    // names.
    void* hContainer;
};

struct TwOneValue {
    uint16_t ItemType;
    // ItemType decides how to read this; a 16-bit value uses only the low half.
    uint32_t Item;
};
// 2 + 4 bytes. Without the packing Item would move to offset 4 and the record would grow to 8.
static_assert(sizeof(TwOneValue) == 6, "a one-value container is 6 bytes");

struct TwPendingXfers {
    // After MSG_ENDXFER, a value other than 0 means another picture is waiting.
    uint16_t Count;
    uint32_t EOJ;
};

// A fixed-point number, Whole + Frac / 65536: 300.5 is Whole 300 and Frac 32768.
struct TwFix32 {
    int16_t Whole;
    uint16_t Frac;
};

struct TwImageInfo {
    TwFix32 XResolution;
    TwFix32 YResolution;
    int32_t ImageWidth;
    int32_t ImageLength;
    int16_t SamplesPerPixel;
    int16_t BitsPerSample[8];
    int16_t BitsPerPixel;
    uint16_t Planar;
    int16_t PixelType;
    uint16_t Compression;
};

#pragma pack(pop)

// The Source Manager's single entry point.
typedef uint16_t(QV_TWAIN_CALL* DsmEntryProc)(TwIdentity* origin, TwIdentity* destination, uint32_t group,
                                              uint16_t data_type, uint16_t message, void* data);

namespace twain {

// Groups.
constexpr uint32_t DG_CONTROL = 0x0001;
// The groups are single bits, so an identity can combine them: both together are 3.
constexpr uint32_t DG_IMAGE = 0x0002;

// Data types.
constexpr uint16_t DAT_CAPABILITY = 0x0001;
constexpr uint16_t DAT_EVENT = 0x0002;
constexpr uint16_t DAT_IDENTITY = 0x0003;
constexpr uint16_t DAT_PARENT = 0x0004;
constexpr uint16_t DAT_PENDINGXFERS = 0x0005;
constexpr uint16_t DAT_STATUS = 0x0008;
constexpr uint16_t DAT_USERINTERFACE = 0x0009;
constexpr uint16_t DAT_IMAGEINFO = 0x0101;
constexpr uint16_t DAT_IMAGENATIVEXFER = 0x0104;

// Messages.
constexpr uint16_t MSG_NULL = 0x0000;
constexpr uint16_t MSG_GET = 0x0001;
constexpr uint16_t MSG_GETDEFAULT = 0x0003;
constexpr uint16_t MSG_SET = 0x0006;
// With DAT_PENDINGXFERS this discards every waiting picture, where MSG_ENDXFER finishes one.
constexpr uint16_t MSG_RESET = 0x0007;
constexpr uint16_t MSG_XFERREADY = 0x0101;
constexpr uint16_t MSG_CLOSEDSREQ = 0x0102;
constexpr uint16_t MSG_OPENDSM = 0x0301;
constexpr uint16_t MSG_CLOSEDSM = 0x0302;
constexpr uint16_t MSG_OPENDS = 0x0401;
constexpr uint16_t MSG_CLOSEDS = 0x0402;
constexpr uint16_t MSG_USERSELECT = 0x0403;
constexpr uint16_t MSG_DISABLEDS = 0x0501;
constexpr uint16_t MSG_ENABLEDS = 0x0502;
constexpr uint16_t MSG_PROCESSEVENT = 0x0601;
constexpr uint16_t MSG_ENDXFER = 0x0701;

// Return codes.
constexpr uint16_t TWRC_SUCCESS = 0;
constexpr uint16_t TWRC_FAILURE = 1;
// Not a plain success: the request was not met exactly as given, so the value in force has to be
// read back.
constexpr uint16_t TWRC_CHECKSTATUS = 2;
constexpr uint16_t TWRC_CANCEL = 3;
constexpr uint16_t TWRC_DSEVENT = 4;
// The source has no use for the window message, which then needs its normal handling.
constexpr uint16_t TWRC_NOTDSEVENT = 5;
constexpr uint16_t TWRC_XFERDONE = 6;

// Capabilities and containers.
constexpr uint16_t CAP_XFERCOUNT = 0x0001;
constexpr uint16_t TWON_ONEVALUE = 5;
constexpr uint16_t TWON_DONTCARE16 = 0xFFFF;
constexpr uint16_t TWTY_INT16 = 1;
constexpr uint16_t TWTY_UINT16 = 4;

// Identity values.
constexpr uint16_t TWLG_USA = 13;
constexpr uint16_t TWCY_USA = 1;

}  // namespace twain
