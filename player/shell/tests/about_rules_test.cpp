// The About box's texts, picture choice, hyperlink states and hover frames.
#include <gtest/gtest.h>

#include "about_rules.h"

TEST(AboutRules, Texts)
{
    // The scheme check ignores case, so an address already starting with MailTo: comes back
    // untouched. The word mail alone is no scheme and gets the prefix like other text.
    EXPECT_EQ("mailto:me@example.org", MailtoAddress("me@example.org"));
    EXPECT_EQ("MailTo:me@example.org", MailtoAddress("MailTo:me@example.org"));
    EXPECT_EQ("mailto:", MailtoAddress(""));
    EXPECT_EQ("mailto:mail", MailtoAddress("mail"));

    // Unlike the mail scheme, the word Version is matched with its case, so a lower-case "version
    // 3" still gets the prefix.
    EXPECT_EQ("Version 1.2", VersionCaption("1.2"));
    EXPECT_EQ("Version 3", VersionCaption("Version 3"));
    EXPECT_EQ("Version version 3", VersionCaption("version 3"));
    EXPECT_EQ("Version ", VersionCaption(""));

    EXPECT_EQ("Physical memory available to Windows:\t524288 KB", PhysicalMemoryLine(524288));
    // The argument is the percentage in use, while the line shows what is free: 100 - 37 = 63.
    EXPECT_EQ("Memory usage:\t\t\t\t63% Free", MemoryUsageLine(37));
}

TEST(AboutRules, PictureSource)
{
    EXPECT_EQ(AboutPicture::Resource, AboutPictureFor(0));
    // A value with neither the 0x10 nor the 0x100 bit falls back to the resource.
    EXPECT_EQ(AboutPicture::Resource, AboutPictureFor(0x1000));
    EXPECT_EQ(AboutPicture::StartMovie, AboutPictureFor(0x10));
    EXPECT_EQ(AboutPicture::ArchiveFile, AboutPictureFor(0x100));
    // With both bits set (0x10 + 0x100 = 0x110) the start movie wins over the archive file.
    EXPECT_EQ(AboutPicture::StartMovie, AboutPictureFor(0x110));
}

TEST(AboutRules, HyperlinkStates)
{
    LinkChange in = LinkMouseMove(kLinkNormal, true);
    EXPECT_EQ(kLinkNormal | kLinkHover, in.state);
    EXPECT_TRUE(in.redraw);
    // The state already holds the hover bit, so a further move inside changes nothing and asks for
    // no redraw.
    EXPECT_FALSE(LinkMouseMove(in.state, true).redraw);
    LinkChange down = LinkButtonDown(in.state);
    EXPECT_EQ(kLinkNormal | kLinkHover | kLinkPressed, down.state);
    LinkChange up = LinkButtonUp(down.state);
    // Releasing the button clears the hover bit along with the pressed bit, so the link is back to
    // plain normal.
    EXPECT_EQ(kLinkNormal, up.state);
    EXPECT_TRUE(up.redraw);
    // Leaving with the button still down drops both bits at once, without waiting for the release.
    LinkChange out = LinkMouseMove(down.state, false);
    EXPECT_EQ(kLinkNormal, out.state);
    EXPECT_TRUE(out.redraw);
    EXPECT_FALSE(LinkMouseMove(kLinkNormal, false).redraw);
}

TEST(AboutRules, HoverFrames)
{
    EXPECT_EQ(0, HoverFrameFor(false, false).index);
    EXPECT_EQ(0, HoverFrameFor(false, false).edge);
    EXPECT_EQ(1, HoverFrameFor(true, true).index);
    // The edge is signed: -1 when only the first flag is set, 1 when only the second is, 0 when
    // neither is.
    EXPECT_EQ(-1, HoverFrameFor(true, false).edge);
    EXPECT_EQ(2, HoverFrameFor(false, true).index);
    EXPECT_EQ(1, HoverFrameFor(false, true).edge);
}
