/*
 * Tests the script class Image from the script's side and from the host's. The fixture gives each
 * test a new interpreter and writes a few small GIF files to the temp folder; eval() runs a piece
 * of script and returns its last value as text, which the tables of cases compare with the
 * expected string. Globals stay in the interpreter between calls, so a test can make a picture in
 * script and then fetch its bitmap through the host functions, or the other way round.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/vm/convert.h"
#include "engine/vm/error.h"
#include "engine/vm/script_interp.h"
#include "objects/media/image/image_data.h"
#include "objects/media/image/tests/gif_builder.h"
#include "objects/media/image/tests/gif_fixtures.h"
#include "objects/media/image/tests/picture_fixtures.h"
#include "player/classes/class_registration.h"
#include "player/work_folder.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

class ImageScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Static, so the list outlives each interpreter that was given its address.
        static const ClassRegistrarList list = player_class_registrars();
        interp = interp_create(nullptr, &list);
        ASSERT_NE(nullptr, interp);
        vm = interp->vm;
        // Has to be set before the first write(), which builds its paths from it.
        folder = testing::TempDir();
        write("two.gif", kTwoFrames);
        write("clear.gif", kTransparent);
        // 3 x 2 and 5 x 5 pictures of index 1 on a table of black and white.
        for (int size : {2, 5}) {
            // Size is the height: 2 gives 3 x 2 in small.gif, whose unequal sides show a rotation,
            // and 5 gives 5 x 5 in square.gif, with room to crop.
            int width = size == 2 ? 3 : 5;
            std::vector<uint8_t> ones(size_t(width) * size, 1);
            GifBuilder::Image image{0, 0, uint16_t(width), uint16_t(size), false, {}, 2,
                                    gif_pack(2, gif_lzw_codes(2, ones))};
            write(size == 2 ? "small.gif" : "square.gif",
                  GifBuilder(uint16_t(width), uint16_t(size), {0x000000, 0xFFFFFF}).image(image).finish());
        }
    }
    void TearDown() override
    {
        interp_destroy(interp);
        // Mirrors the names written in SetUp; a new fixture file must be added here too.
        for (const char* name : {"two.gif", "clear.gif", "small.gif", "square.gif"}) std::remove(path(name).c_str());
    }

    std::string path(const char* name) const { return folder + name; }
    void write(const char* name, const std::vector<uint8_t>& bytes)
    {
        std::FILE* out = std::fopen(path(name).c_str(), "wb");
        ASSERT_TRUE(out);
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }

    // Runs the source with `dir` holding the fixture folder; the last value as text.
    std::string eval(const std::string& source)
    {
        std::string text = "var dir = \"";
        // Backslashes are doubled because the folder goes into a script string literal. In a
        // Windows path the last one would otherwise escape the closing quote.
        for (char c : folder) text += c == '\\' ? std::string("\\\\") : std::string(1, c);
        text += "\";\n" + source;
        // An error comes back as text, so a failing case shows the script's message in the
        // comparison.
        if (!interp_eval_source(interp, text.c_str())) return std::string("failed: ") + vm->message;
        std::string out;
        vm_host_entry(vm, false, false, [&] {
            ScriptValue shown;
            value_to_string(vm, vm->result, &shown);
            // Characters are narrowed to char, so expected values should be plain ASCII.
            for (uint32_t i = 0; i < shown.u.s->length; ++i) out += char(shown.u.s->text[i]);
            return 1;
        });
        return out;
    }

    ScriptInterp* interp = nullptr;
    ScriptVM* vm = nullptr;
    std::string folder;
};

}  // namespace

TEST_F(ImageScript, LoadsPicturesAndTheirFrames)
{
    // The fifth argument of load counts frames from zero: 1 is the 3 x 10 frame and 2 is past the
    // end, so null. getCount tells a missing file (0) from an extension it does not take
    // (undefined), while load answers null for both.
    struct Case {
        const char* source;
        const char* expected;
    } cases[] = {
        {"var i = Image.load(dir + 'two.gif'); [i.width, i.height, i.bitCount].join()", "6,5,8"},
        {"var i = Image.load(dir + 'TWO.GIF'.toLowerCase(), 0xFFFFFF, 0, 0, 1); [i.width, i.height].join()", "3,10"},
        {"Image.load(dir + 'two.gif', 0xFFFFFF, 0, 0, 2)", "null"},
        {"Image.getCount(dir + 'two.gif')", "2"},
        {"Image.getCount(dir + 'missing.gif')", "0"},
        {"typeof Image.getCount(dir + 'two.xyz')", "undefined"},
        {"typeof Image.getCount()", "undefined"},
        {"Image.load()", "null"},
        {"Image.load(dir + 'two.xyz')", "null"},
        {"Image.load(dir + 'missing.gif')", "null"},
        {"Image.toString()", "[object Image]"},
        {"Image.load(dir + 'two.gif').toString()", "[object Image]"},
        {"Image.load(dir + 'two.gif').save(dir + 'out.gif')", "false"},
        {"Image.captureFrame(dir + 'movie.swf', 1, 0, 10)", "null"},
        {"Image.captureFrame(dir + 'movie.swf', 1, 10)", "null"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(c.source), c.expected) << c.source;
}

TEST_F(ImageScript, PictureMembersNeedAPicture)
{
    // Without a picture the members read as undefined, and a method called there returns undefined
    // and does not throw. Assigning width is ignored without an error. In the twainReady case
    // typeof binds tighter than +, so the text is "boolean" followed by the value false.
    struct Case {
        const char* source;
        const char* expected;
    } cases[] = {
        {"typeof new Image().width", "undefined"},
        {"typeof Image.width", "undefined"},
        {"var i = Image.load(dir + 'two.gif'); i.width = 99; i.width", "6"},
        {"typeof Image.twainReady + Image.twainReady", "booleanfalse"},
        {"var caught = 'none'; try { caught = typeof new Image().mirror(); } catch (e) { caught = 'error'; } caught",
         "undefined"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(c.source), c.expected) << c.source;
}

TEST_F(ImageScript, FiltersChangeThePictureInPlace)
{
    // Most cases pair a refused call with an accepted one: a string in place of a number, a
    // missing argument, or blur on 8 bits gives false and leaves the picture usable for the next
    // step. zoom(0.1) would make 5 pixels into half a pixel, and the size must stay 5 x 5. The
    // last two arguments of crop are width and height, hence 2 by 3.
    struct Case {
        const char* source;
        const char* expected;
    } cases[] = {
        // Each step is a statement of its own: array elements are evaluated right to left.
        {"var i = Image.load(dir + 'small.gif'); var a = i.zoom(2); [a, i.width, i.height].join()", "true,6,4"},
        {"var i = Image.load(dir + 'square.gif'); var a = i.zoom(0.1); [a, i.width, i.height].join()", "false,5,5"},
        {"var i = Image.load(dir + 'small.gif'); var a = i.zoom('2'); [a, i.width].join()", "false,3"},
        {"var i = Image.load(dir + 'small.gif'); var a = i.rotate90(); [a, i.width, i.height].join()", "true,2,3"},
        {"var i = Image.load(dir + 'small.gif'); var a = i.to24Bits(); [a, i.bitCount].join()", "true,24"},
        {"var i = Image.load(dir + 'small.gif'); var a = i.blur(); var b = i.to24Bits(); [a, b, i.blur()].join()",
         "false,true,true"},
        {"var i = Image.load(dir + 'small.gif'); i.adjustHS(0, 0)", "true"},
        {"var i = Image.load(dir + 'small.gif'); var a = i.adjustRGB(1, 2); [a, i.adjustRGB(1, 2, 3)].join()",
         "false,true"},
        {"var i = Image.load(dir + 'small.gif'); var a = i.adjustBrightness('x'); [a, i.adjustBrightness(1.5)].join()",
         "false,true"},
        {"var i = Image.load(dir + 'square.gif'); var a = i.crop(1, 1, 2); var b = i.crop(1, 1, 2, 3);"
         "[a, b, i.width, i.height].join()",
         "false,true,2,3"},
        {"var i = Image.load(dir + 'small.gif'); var a = i.toGray(); var b = i.flip(); var c = i.mirror();"
         "[a, b, c, i.invert()].join()",
         "true,true,true,true"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(c.source), c.expected) << c.source;
}

TEST_F(ImageScript, TransparencyTakesTheBackground)
{
    // The green pixels of the fixture are transparent; 0xFF0000 is blue as a COLORREF.
    ASSERT_EQ(eval("var picture = Image.load(dir + 'clear.gif', 0xFF0000); picture.width"), "6");
    void* header = nullptr;
    void* bits = nullptr;
    Image_GetDib(vm, vm->globals[atom_intern(vm, "picture")], &header, &bits);
    ASSERT_TRUE(header && bits);
    // Pixel (1, 0) of the 6 x 5 pattern is green: index (x + 2y) % 4 = 1.
    const uint8_t* top = static_cast<const uint8_t*>(bits) + 4 * DibRowSize(6, 8);
    // A colour table entry has four bytes: blue, green, red and one spare.
    const uint8_t* entry = DibColorTable(header) + 4 * top[1];
    EXPECT_EQ(entry[0], 0xFF);  // blue
    EXPECT_EQ(entry[1], 0x00);
    EXPECT_EQ(entry[2], 0x00);
}

TEST_F(ImageScript, HostCodeMakesAndReadsImageObjects)
{
    TestPicture picture;
    make_rgb(picture, 2, 1, {0xFF0000, 0x00FF00});
    void* header = picture.data.header;
    void* bits = picture.data.bits;
    picture.data = ImageData{nullptr, nullptr};  // the object owns them now
    // Overwrites the script's Image first, to show that the host can still make picture objects
    // when the global name means something else.
    ASSERT_EQ(eval("Image = 5; Image"), "5");
    vm_host_entry(vm, false, false, [&] {
        ScriptValue made;
        Image_FromDib(vm, &made, header, bits);
        // Stored as a global so that the next eval() can reach it.
        vm->globals[atom_intern(vm, "made")] = made;
        return 1;
    });
    EXPECT_EQ(eval("[made.width, made.bitCount, made.mirror()].join()"), "2,24,true");

    void* read_header = nullptr;
    void* read_bits = nullptr;
    Image_GetDib(vm, vm->globals[atom_intern(vm, "made")], &read_header, &read_bits);
    // The very same block comes back: the object took it over without a copy, and mirror() worked
    // in place.
    EXPECT_EQ(read_header, header);
    EXPECT_EQ(static_cast<uint8_t*>(read_bits)[0], 0x00);  // mirrored: green first
    // Bytes run blue, green, red, so the second byte tells green (0xFF) from red (0x00).
    EXPECT_EQ(static_cast<uint8_t*>(read_bits)[1], 0xFF);

    // Any address that is neither null nor a bitmap serves as a marker. For a value that is not a
    // picture the outputs must keep it, not be set to null.
    void* untouched = &read_header;
    void* other = untouched;
    Image_GetDib(vm, value_int(5), &other, &other);
    EXPECT_EQ(other, untouched);
}

TEST_F(ImageScript, LoadImageWithoutAMovieAnswersFalseAndLeavesNoPicture)
{
    // Sends temporary files to the fixture's folder, where the search below can look for
    // leftovers.
    SetTempFolderPath(folder);
    EXPECT_EQ(eval("Image.load(dir + 'two.gif').loadImage(1)"), "false");
    EXPECT_EQ(eval("typeof new Image().loadImage"), "undefined");
#ifdef _WIN32
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*.jpg").c_str(), &found);
    // Expects no .jpg at all in the folder, so one left there by something else fails the test as
    // well.
    EXPECT_EQ(search, INVALID_HANDLE_VALUE) << found.cFileName;
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
    search = FindFirstFileA((folder + "~TP*.tmp").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        // The name request's empty file stays until the work folder goes; this one goes now.
        std::remove((folder + found.cFileName).c_str());
        FindClose(search);
    }
#endif
    // TearDown does not touch this setting, so the test resets it itself.
    SetTempFolderPath("");
}
