/*
 * Drives the TWAIN session, and the Image class's scanning members on top of it, against the fake
 * Source Manager, largely by comparing the exact order of the triplets sent. The base fixture
 * publishes its fake before a session is built; a test then acquires, queues pictures, sends fake
 * events and reads the log, the state and the blocks still live. The second fixture puts the fake
 * platform behind the process-wide session and must unload it again, because that session outlives
 * the test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "objects/media/image/dib.h"
#include "objects/media/image/image_data.h"
#include "objects/media/test_support/class_script.h"
#include "objects/media/twain/image_twain.h"
#include "objects/media/twain/tests/fake_source_manager.h"

using namespace twain;

namespace {

// Triplets as the fake logs them.
const char kOpenDsm[] = "1/0004/0301";
const char kCloseDsm[] = "1/0004/0302";
const char kGetDefault[] = "1/0003/0003";
const char kUserSelect[] = "1/0003/0403";
const char kOpenDs[] = "1/0003/0401";
const char kCloseDs[] = "1/0003/0402";
const char kSetCap[] = "1/0001/0006";
const char kGetCap[] = "1/0001/0001";
const char kEnable[] = "1/0009/0502";
const char kDisable[] = "1/0009/0501";
const char kEvent[] = "1/0002/0601";
const char kImageInfo[] = "2/0101/0001";
const char kNative[] = "2/0104/0001";
// Ends one picture, where kReset drops all that are pending.
const char kEndXfer[] = "1/0005/0701";
const char kReset[] = "1/0005/0007";

// A packed bottom-up DIB of width x height at the bit count, with `table`
// colour entries and every pixel byte `fill`.
std::vector<uint8_t> packed_dib(int width, int height, int bits, uint32_t table, uint8_t fill)
{
    DibHeader info = {};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = uint16_t(bits);
    // The header's bytes open the block, followed by the colour table and then the pixels, with
    // nothing in between.
    std::vector<uint8_t> out(sizeof info, 0);
    std::memcpy(out.data(), &info, sizeof info);
    // Entry k holds k, k+1, k+2 and a zero, cut to bytes: entry 5 is 5, 6, 7, 0 and entry 255 is
    // 255, 0, 1, 0.
    for (uint32_t k = 0; k < table; ++k)
        for (uint8_t byte : {uint8_t(k), uint8_t(k + 1), uint8_t(k + 2), uint8_t(0)}) out.push_back(byte);
    // A negative height counts by its size. resize fills only the bytes it adds, so header and
    // table keep their values.
    out.resize(out.size() + DibRowSize(width, bits) * size_t(height < 0 ? -height : height), fill);
    return out;
}

class TwainSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fake allocates picture blocks from the platform the session uses, so live tracks the
        // blocks of both.
        dsm.platform = &platform;
        FakeSourceManager::current = &dsm;
    }
    void TearDown() override { FakeSourceManager::current = nullptr; }

    // The log from the given entry on.
    std::vector<std::string> calls_since(size_t first) const
    {
        // first may not exceed the size of the log. Passing 1 skips the kOpenDsm that constructing
        // a session with a window has logged.
        return std::vector<std::string>(dsm.log.begin() + long(first), dsm.log.end());
    }
    // Each event sent this way also checks that the session leaves the message to the frame.
    void send(CTwain& twain, int event) { EXPECT_FALSE(twain.ProcessMessage(&event)); }

    FakeTwainPlatform platform;
    FakeSourceManager dsm;
    int window = 0;  // stands for the parent window
};

TEST_F(TwainSession, WithoutTheLibraryNothingOpens)
{
    platform.library_present = false;
    CTwain twain(platform, &window);
    EXPECT_FALSE(twain.IsReady());
    EXPECT_FALSE(twain.ManagerOpen());
    EXPECT_FALSE(twain.Acquire(-1));
    EXPECT_FALSE(twain.SelectSource());
    // The failure code is reported although no triplet was ever sent, as the empty log shows.
    EXPECT_EQ(twain.ReturnCode(), TWRC_FAILURE);
    EXPECT_TRUE(dsm.log.empty());
}

TEST_F(TwainSession, NothingBeforeTheManagerIsOpenAndNoManagerWithoutAWindow)
{
    CTwain twain(platform);
    EXPECT_FALSE(twain.Acquire(-1));
    EXPECT_FALSE(twain.OpenDsm(nullptr));
    EXPECT_FALSE(twain.IsReady());
    EXPECT_TRUE(dsm.log.empty());
    ASSERT_TRUE(twain.OpenDsm(&window));
    EXPECT_FALSE(twain.OpenDsm(&window));  // loaded already: nothing more
    EXPECT_EQ(dsm.log, std::vector<std::string>({kOpenDsm}));
    EXPECT_EQ(dsm.parent, &window);
}

TEST_F(TwainSession, IdentityOfTheApplication)
{
    CTwain twain(platform, &window);
    // The fake copies the caller's identity at each logged call, so the open made by the
    // constructor has already filled this.
    const TwIdentity& id = dsm.seen_app;
    EXPECT_EQ(id.Version.MajorNum, 3);
    EXPECT_EQ(id.Version.MinorNum, 5);
    EXPECT_EQ(id.Version.Language, TWLG_USA);
    EXPECT_EQ(id.Version.Country, TWCY_USA);
    EXPECT_STREQ(id.Version.Info.text, "3.5");
    EXPECT_EQ(id.ProtocolMajor, 1);
    EXPECT_EQ(id.ProtocolMinor, 8);
    uint32_t groups = id.SupportedGroups;  // a packed field: copied before comparing
    EXPECT_EQ(groups, DG_CONTROL | DG_IMAGE);
    EXPECT_STREQ(id.ProductFamily.text, "Generic");
    EXPECT_STREQ(id.ProductName.text, "Twain Test");
    // The text itself is left open; it just may not be empty.
    EXPECT_GT(std::strlen(id.Manufacturer.text), 0u);
}

TEST_F(TwainSession, AcquireWithoutSelectionOpensTheDefaultSource)
{
    dsm.modal_ui = 0;
    CTwain twain(platform, &window);
    ASSERT_TRUE(twain.Acquire(-1));
    // The order matters: the source needs an identity before it opens, and the fake takes a count
    // only between opening and enabling.
    EXPECT_EQ(calls_since(1), std::vector<std::string>({kGetDefault, kOpenDs, kSetCap, kEnable}));
    EXPECT_TRUE(twain.SourceSelected());
    EXPECT_TRUE(twain.SourceEnabled());
    EXPECT_EQ(twain.Modal(), 0);
    EXPECT_EQ(twain.TransferCount(), -1);
    EXPECT_EQ(dsm.count_types, std::vector<uint16_t>({TWTY_INT16}));
    // -1 as a signed 16-bit value has the bits 0xFFFF.
    EXPECT_EQ(dsm.count_items, std::vector<uint16_t>({0xFFFF}));
    EXPECT_FALSE(twain.Acquire(-1));  // enabled already
    // The container that carried the count has been freed.
    EXPECT_TRUE(platform.live.empty());
}

TEST_F(TwainSession, SelectionAndItsRefusal)
{
    CTwain twain(platform, &window);
    dsm.user_selects = false;
    dsm.has_default = false;
    EXPECT_FALSE(twain.SelectSource());
    EXPECT_FALSE(twain.SourceSelected());
    // The default source is asked for before the user's choice, even though there is none here.
    EXPECT_EQ(calls_since(1), std::vector<std::string>({kGetDefault, kUserSelect}));
    // The code of the last triplet remains: the lookup of the default had failed with TWRC_FAILURE
    // before it.
    EXPECT_EQ(twain.ReturnCode(), TWRC_CANCEL);
    dsm.user_selects = true;
    EXPECT_TRUE(twain.SelectSource());
    EXPECT_TRUE(twain.SourceSelected());
    size_t mark = dsm.log.size();
    ASSERT_TRUE(twain.Acquire(3));  // the selected source, no default asked
    EXPECT_EQ(calls_since(mark), std::vector<std::string>({kOpenDs, kSetCap, kEnable}));
}

TEST_F(TwainSession, ARefusedCountIsSetBackToTheSourcesOwn)
{
    dsm.refuse_signed_count = true;
    dsm.own_count = 7;
    CTwain twain(platform, &window);
    ASSERT_TRUE(twain.Acquire(-1));
    // The signed count is answered with TWRC_CHECKSTATUS, so the session reads the source's own
    // count and sets that as unsigned. Enabling follows all the same.
    EXPECT_EQ(calls_since(1), std::vector<std::string>({kGetDefault, kOpenDs, kSetCap, kGetCap, kSetCap, kEnable}));
    EXPECT_EQ(dsm.count_types, std::vector<uint16_t>({TWTY_INT16, TWTY_UINT16}));
    EXPECT_EQ(dsm.count_items, std::vector<uint16_t>({0xFFFF, 7}));
    EXPECT_EQ(twain.TransferCount(), 7);
    EXPECT_TRUE(platform.live.empty());  // both containers freed
}

TEST_F(TwainSession, FailuresKeepTheirStatus)
{
    CTwain twain(platform, &window);
    EXPECT_FALSE(twain.CloseSource());  // never opened: no call
    EXPECT_FALSE(twain.EnableSource(true));
    // The one entry is the opening of the manager by the constructor.
    EXPECT_EQ(dsm.log.size(), 1u);
    dsm.has_default = false;
    EXPECT_FALSE(twain.Acquire(-1));  // no default source: the open is refused
    EXPECT_EQ(twain.ReturnCode(), TWRC_FAILURE);
    // This is the fake's sequence error. The failed lookup itself leaves condition 0; the code
    // comes from the open that follows, whose identity lacks the number the fake hands out.
    EXPECT_EQ(twain.Status().ConditionCode, 11);
    EXPECT_FALSE(twain.SourceOpen());
}

TEST_F(TwainSession, TransfersUntilNonePendAndMessagesGoOnToTheFrame)
{
    // Records what the session passes on, in place of making Image objects. The block's size has
    // to be read inside the call, since the session frees the block afterwards.
    struct Counting : CTwain {
        using CTwain::CTwain;
        void OnImageTransferred(void* dib, const TwImageInfo& info) override
        {
            widths.push_back(info.ImageWidth);
            sizes.push_back(platform().HandleSize(dib));
        }
        std::vector<int> widths;
        std::vector<size_t> sizes;
    } twain(platform, &window);
    ASSERT_TRUE(twain.Acquire(-1));
    send(twain, kNotSourceEvent);  // nothing to transfer
    dsm.pictures = {packed_dib(2, 2, 24, 0, 1), packed_dib(3, 1, 24, 0, 2), packed_dib(1, 1, 8, 256, 3)};
    size_t mark = dsm.log.size();
    send(twain, kTransferReady);
    // A single event drives the whole loop. Each kEndXfer answers with the pictures left, here 2,
    // 1 and 0, and the session starts another round until that is 0.
    EXPECT_EQ(calls_since(mark), std::vector<std::string>({kEvent, kImageInfo, kNative, kEndXfer, kImageInfo, kNative,
                                                           kEndXfer, kImageInfo, kNative, kEndXfer}));
    // The widths come from the fake's image information, which says 2 each time, and not from the
    // DIBs, the second of which is 3 wide.
    EXPECT_EQ(twain.widths, std::vector<int>({2, 2, 2}));
    EXPECT_EQ(twain.sizes.size(), 3u);
    EXPECT_TRUE(platform.live.empty());  // every picture block freed
    EXPECT_TRUE(twain.SourceEnabled());  // the interface stays up until the user closes it
}

TEST_F(TwainSession, FailingInformationOrTransferResetsThePending)
{
    for (bool info_fails : {true, false}) {
        SCOPED_TRACE(info_fails);
        // Assigning a fresh value keeps the address, so current still points here, but it clears
        // the platform pointer, which has to be set again.
        dsm = FakeSourceManager();
        dsm.platform = &platform;
        CTwain twain(platform, &window);
        ASSERT_TRUE(twain.Acquire(-1));
        dsm.image_info_fails = info_fails;
        dsm.transfer_fails = !info_fails;
        dsm.pictures = {packed_dib(1, 1, 24, 0, 0), packed_dib(1, 1, 24, 0, 0)};
        size_t mark = dsm.log.size();
        send(twain, kTransferReady);
        std::vector<std::string> expected = {kEvent, kImageInfo};
        if (!info_fails) expected.push_back(kNative);
        // A reset and not kEndXfer: both pictures go, although only the first was tried.
        expected.push_back(kReset);
        EXPECT_EQ(calls_since(mark), expected);
        EXPECT_TRUE(dsm.pictures.empty());
        // The source is still enabled, so a later event could start another transfer.
        EXPECT_EQ(dsm.state, 5);
    }
}

TEST_F(TwainSession, ACancelledTransferIsEndedNormally)
{
    CTwain twain(platform, &window);
    ASSERT_TRUE(twain.Acquire(-1));
    dsm.transfer_cancelled = true;
    dsm.pictures = {packed_dib(1, 1, 24, 0, 0)};
    size_t mark = dsm.log.size();
    send(twain, kTransferReady);
    // The fake is in its transferring state after a cancel, so the picture still has to be ended
    // before the next one or the return to state 5.
    EXPECT_EQ(calls_since(mark), std::vector<std::string>({kEvent, kImageInfo, kNative, kEndXfer}));
    EXPECT_EQ(dsm.state, 5);
}

TEST_F(TwainSession, CloseRequestClosesTheSourceButNotTheManager)
{
    CTwain twain(platform, &window);
    ASSERT_TRUE(twain.Acquire(-1));
    send(twain, kOtherSourceEvent);  // a source event with nothing to do
    size_t mark = dsm.log.size();
    send(twain, kCloseRequest);
    EXPECT_EQ(calls_since(mark), std::vector<std::string>({kEvent, kDisable, kCloseDs}));
    EXPECT_FALSE(twain.SourceOpen());
    EXPECT_FALSE(twain.SourceEnabled());
    EXPECT_TRUE(twain.ManagerOpen());
    mark = dsm.log.size();
    send(twain, kCloseRequest);  // not enabled: not offered to the source
    EXPECT_EQ(dsm.log.size(), mark);
    ASSERT_TRUE(twain.Acquire(-1));  // the next acquisition opens it again
    twain.UnloadDsm();
    // Unloading walks the states back one at a time: 5 to 4, 4 to 3 and 3 to 1. The fake refuses
    // any of these steps out of order.
    EXPECT_EQ(std::vector<std::string>(dsm.log.end() - 3, dsm.log.end()),
              std::vector<std::string>({kDisable, kCloseDs, kCloseDsm}));
    EXPECT_FALSE(platform.loaded);
    EXPECT_FALSE(twain.IsReady());
}

// ---- the Image class's scanning members ----------------------------------------

class ImageScanning : public TwainSession {
protected:
    void SetUp() override
    {
        TwainSession::SetUp();
        // Allowed here because TearDown leaves the session with no manager loaded.
        SetTwainPlatform(&platform);
    }
    void TearDown() override
    {
        // Must come first: closing still calls the fake through FakeSourceManager::current, and
        // the module has to go back to the platform that loaded it.
        ImageTwain().UnloadDsm();
        SetTwainPlatform(nullptr);
        TwainSession::TearDown();
    }
};

TEST_F(ImageScanning, EachTransferredPictureReachesTheHandlerAsANewImage)
{
    ClassScript script({Image_Register});
    // Without a manager both calls do nothing and raise no error, and the three properties read
    // false, false and undefined.
    EXPECT_EQ(script.run("Image.twainAcquire(); Image.twainSelectSource();"
                         "'' + Image.twainReady + Image.twainSourceSelected + Image.onCopyImage"),
              "falsefalseundefined");
    EXPECT_TRUE(dsm.log.empty());  // no manager: nothing reaches it
    // A number is not stored, so the property stays undefined.
    EXPECT_EQ(script.run("var got = []; Image.onCopyImage = 5; '' + Image.onCopyImage"), "undefined");
    EXPECT_EQ(script.run("function keep(p) { got[got.length] = p; }"
                         "Image.onCopyImage = keep; Image.onCopyImage == keep"),
              "true");
    script.collect();  // the stored handler survives collections
    ASSERT_TRUE(ImageTwain().OpenDsm(&window));
    EXPECT_EQ(script.run("'' + Image.twainReady"), "true");
    EXPECT_EQ(script.run("Image.twainAcquire(); '' + Image.twainSourceSelected"), "true");
    ASSERT_TRUE(ImageTwain().SourceEnabled());
    // Three layouts: 24 bits without a colour table, 8 bits with 256 entries and 1 bit with 2
    // entries. A wrongly measured table would misplace the pixels.
    dsm.pictures = {packed_dib(2, 2, 24, 0, 0x10), packed_dib(3, 1, 8, 256, 0x20), packed_dib(4, 4, 1, 2, 0xFF)};
    // The handler runs inside this call, so the script's list is complete when it returns.
    send(ImageTwain(), kTransferReady);
    // The final comparison shows that each picture got an object of its own instead of one being
    // reused.
    EXPECT_EQ(script.run("var s = ''; for (var i = 0; i < got.length; i++)"
                         " s += got[i].width + 'x' + got[i].height + 'x' + got[i].bitCount + ' ';"
                         "s + (got[0] != got[1])"),
              "2x2x24 3x1x8 4x4x1 true");
    EXPECT_TRUE(platform.live.empty());
}

TEST_F(ImageScanning, WithoutAHandlerPicturesAreDropped)
{
    ClassScript script({Image_Register});
    ASSERT_TRUE(ImageTwain().OpenDsm(&window));
    ASSERT_TRUE(ImageTwain().Acquire(-1));
    dsm.pictures = {packed_dib(2, 2, 24, 0, 0), packed_dib(2, 2, 24, 0, 0)};
    send(ImageTwain(), kTransferReady);
    // The pictures are still fetched, ended and freed; only the handler call is left out.
    EXPECT_TRUE(dsm.pictures.empty());
    EXPECT_TRUE(platform.live.empty());
}

TEST_F(ImageScanning, FreeingTheInterpreterUnloadsTheManager)
{
    {
        ClassScript script({Image_Register});
        script.run("Image.onCopyImage = function (p) {};");
        ASSERT_TRUE(ImageTwain().OpenDsm(&window));
        ASSERT_TRUE(ImageTwain().Acquire(-1));
    }
    // Leaving the block has freed the interpreter, and its Image class took the session down with
    // it.
    EXPECT_FALSE(ImageTwain().IsReady());
    EXPECT_EQ(ImageTwain().Context(), nullptr);
    EXPECT_EQ(dsm.log.back(), kCloseDsm);
    // The fake closes its manager only from state 3, so the source was disabled and closed before
    // that.
    EXPECT_EQ(dsm.state, 1);
}

}  // namespace
