// The Image class: a static class whose methods make picture objects
// (load, captures) and whose picture objects save, filter and show
// themselves.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/corelib/class_support.h"
#include "engine/vm/convert.h"
#include "objects/desktop/host_text.h"
#include "objects/media/image/image_codec.h"
#include "objects/media/image/image_data.h"
#include "objects/media/image/image_filters.h"
#include "objects/media/image/image_system.h"
#include "objects/media/twain/image_twain.h"
#include "player/player_paths.h"

namespace {

// The order carries meaning: each value is the index of its name in member_names, and
// needs_picture tests IMG_SAVE to IMG_CROP as one range. A member must be added at the same place
// in both lists, and inside that range only if it works on a picture.
enum ImageMember {
    IMG_LOAD, IMG_SAVE, IMG_MIRROR, IMG_FLIP, IMG_ROTATE90, IMG_ROTATE270, IMG_ZOOM, IMG_ADJUST_RGB,
    IMG_ADJUST_BRIGHTNESS, IMG_ADJUST_CONTRAST, IMG_ADJUST_HS, IMG_INVERT, IMG_BLUR, IMG_BLUR_GAUSS, IMG_SHARPEN,
    IMG_EMBOSS, IMG_TO24BITS, IMG_TO_GRAY, IMG_CROP, IMG_GET_COUNT, IMG_CAPTURE_SCREEN, IMG_CAPTURE_MOVIE,
    IMG_CAPTURE_FRAME, IMG_LOAD_IMAGE, IMG_COPY, IMG_WIDTH, IMG_HEIGHT, IMG_BIT_COUNT, IMG_TWAIN_INIT,
    IMG_TWAIN_READY, IMG_TWAIN_SELECT_SOURCE, IMG_TWAIN_SOURCE_SELECTED, IMG_TWAIN_ACQUIRE, IMG_ON_COPY_IMAGE,
    IMG_COUNT
};

const char* const member_names[IMG_COUNT] = {
    "load", "save", "mirror", "flip", "rotate90", "rotate270", "zoom", "adjustRGB", "adjustBrightness",
    "adjustContrast", "adjustHS", "invert", "blur", "blurGauss", "sharpen", "emboss", "to24Bits", "toGray", "crop",
    "getCount", "captureScreen", "captureMovie", "captureFrame", "loadImage", "copy", "width", "height", "bitCount",
    "twainInit", "twainReady", "twainSelectSource", "twainSourceSelected", "twainAcquire", "onCopyImage",
};

// An argument counts only when it is there with exactly the type asked for.
bool integer_arg(const ScriptValue* args, int k, int& out)
{
    // Arguments count from 1. On failure out keeps its value, so callers preset a default and may
    // ignore the result. Only the low 32 bits are taken: 0x100000005 gives 5.
    if (proc_arg_count(args) < k || args[k].tag != TagInteger) return false;
    out = int(int32_t(args[k].u.i));
    return true;
}

// A script's double as the filters' single-precision factor: values beyond
// the float range become its largest, NaN stays NaN.
float single_precision(double d)
{
    // The range tests come first, as converting a double too large for float is undefined in C++;
    // 1e39 gives FLT_MAX.
    return d > FLT_MAX ? FLT_MAX : d < -FLT_MAX ? -FLT_MAX : float(d);
}

void make_picture(ScriptVM* vm, ScriptValue* result, bool made, void* header, void* bits)
{
    // When nothing was made, the result keeps the null that capture stored.
    if (made) Image_FromDib(vm, result, header, bits);
}

// Every early return leaves the null that Image_MethodProc stored. Missing or mistyped options
// keep their defaults: a white background, 16 by 16 for .ico, otherwise zero sizes, and frame 0.
void load(ScriptVM* vm, const ScriptValue* args, ScriptValue* result)
{
    std::string path;
    if (!host_text_argument(vm, args, 1, &path)) return;
    bool icon = PathExtensionIs(path, ".ico");
    int background = 0xFFFFFF, width = icon ? 16 : 0, height = icon ? 16 : 0, frame = 0;
    integer_arg(args, 2, background);
    integer_arg(args, 3, width);
    integer_arg(args, 4, height);
    integer_arg(args, 5, frame);
    std::unique_ptr<CImageCodec> codec = CreateImageCodec(path);
    if (!codec) return;
    // The multi-frame codecs read their frame index in the width's place.
    bool frames = PathExtensionIs(path, ".gif") || PathExtensionIs(path, ".tif") || PathExtensionIs(path, ".tiff");
    // For a .gif with frame 2, the codec receives 2 as p5 and returns the third image. A frame
    // left out is 0, so the width argument is dropped for these types; with a negative frame the
    // width goes through in that place.
    if (frames && frame >= 0) width = frame;
    void* header = nullptr;
    void* bits = nullptr;
    if (codec->Load(path, &header, &bits, uint32_t(background), width, height)) Image_FromDib(vm, result, header, bits);
}

void get_count(ScriptVM* vm, const ScriptValue* args, ScriptValue* result)
{
    std::string path;
    if (!host_text_argument(vm, args, 1, &path)) return;
    // Without a codec the result stays undefined, while a GIF that cannot be decoded gives 0.
    if (std::unique_ptr<CImageCodec> codec = CreateImageCodec(path)) *result = value_int(codec->GetFrameCount(path));
}

void capture(ScriptVM* vm, int member, const ScriptValue* args, ScriptValue* result)
{
    void* header = nullptr;
    void* bits = nullptr;
    *result = value_null();
    if (member == IMG_CAPTURE_FRAME) {
        std::string path;
        // A frame capture needs all four arguments and converts the last three to integers,
        // whereas the other two captures take only true integers and use 0 for the rest.
        if (proc_arg_count(args) < 4 || !host_text_argument(vm, args, 1, &path)) return;
        int frame = int(int32_t(value_as_int64(vm, args[2])));
        int width = int(int32_t(value_as_int64(vm, args[3])));
        int height = int(int32_t(value_as_int64(vm, args[4])));
        if (width <= 0 || height <= 0) return;
        make_picture(vm, result, ImageCaptureFrame(path, frame, width, height, &header, &bits), header, bits);
        return;
    }
    int rect[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) integer_arg(args, k + 1, rect[k]);
    bool made = member == IMG_CAPTURE_SCREEN
                    ? ImageCaptureScreen(rect[0], rect[1], rect[2], rect[3], &header, &bits)
                    : ImageCaptureMovie(rect[0], rect[1], rect[2], rect[3], &header, &bits);
    make_picture(vm, result, made, header, bits);
}

bool save(ScriptVM* vm, const ImageData& image, const ScriptValue* args)
{
    std::string path;
    if (!host_text_argument(vm, args, 1, &path)) return false;
    // The default depends on the path; a quality that is not an integer is ignored.
    int quality = DefaultSaveQuality(path);
    integer_arg(args, 2, quality);
    std::unique_ptr<CImageCodec> codec = CreateImageCodec(path);
    return codec && codec->Save(path, image.header, image.bits, quality);
}

// Saves the picture as a JPEG file in the work folder and loads that into
// the main movie; the file goes again right after.
bool load_into_movie(const ImageData& image, const ScriptValue* args)
{
    int layer = 0;
    integer_arg(args, 1, layer);
    std::string name = ImageTempPicturePath();
    if (name.empty()) return false;
    // The temporary name gets the .jpg ending before the codec and the quality are chosen from it.
    std::string path = GetPathWithoutExtension(name) + ".jpg";
    std::unique_ptr<CImageCodec> codec = CreateImageCodec(path);
    if (!codec || !codec->Save(path, image.header, image.bits, DefaultSaveQuality(path))) return false;
    bool shown = ImageLoadIntoMovie(layer, path);
    std::remove(path.c_str());
    return shown;
}

bool zoom(ImageData& image, const ScriptValue* args)
{
    if (proc_arg_count(args) < 1) return false;
    double factor;
    if (args[1].tag == TagInteger) factor = double(args[1].u.i);
    else if (args[1].tag == TagDouble) factor = args[1].u.d;
    else return false;
    double width = std::trunc(factor * image.info()->biWidth);
    double height = std::trunc(factor * image.info()->biHeight);
    // Written as a negation so that NaN is refused too. Width 5 at factor 0.5 gives 2; at 0.1 it
    // gives 0 and the call fails. The upper bound keeps the conversion to int defined.
    if (!(width > 0 && height > 0) || width > 2147483647.0 || height > 2147483647.0) return false;
    return FilterZoom(image, int(width), int(height));
}

bool filter(int member, ImageData& image, const ScriptValue* args)
{
    int a = 0, b = 0, c = 0, d = 0;
    switch (member) {
    case IMG_MIRROR: return FilterMirror(image);
    case IMG_FLIP: return FilterFlip(image);
    case IMG_ROTATE90: return FilterRotate90(image);
    case IMG_ROTATE270: return FilterRotate270(image);
    case IMG_INVERT: return FilterInvert(image);
    case IMG_BLUR: return FilterBlur(image);
    case IMG_BLUR_GAUSS: return FilterBlurGauss(image);
    case IMG_SHARPEN: return FilterSharpen(image);
    case IMG_TO24BITS: return FilterTo24Bits(image);
    case IMG_TO_GRAY: return FilterToGray(image);
    case IMG_ZOOM: return zoom(image, args);
    case IMG_ADJUST_RGB:
        // A missing or mistyped argument gives false before the picture is touched.
        return integer_arg(args, 1, a) && integer_arg(args, 2, b) && integer_arg(args, 3, c) &&
               FilterAdjustRgb(image, a, b, c);
    case IMG_ADJUST_BRIGHTNESS:
        // An integer is passed as an int and a double as a float, so the script's type decides
        // what FilterAdjustBrightness receives.
        if (integer_arg(args, 1, a)) return FilterAdjustBrightness(image, a);
        if (proc_arg_count(args) >= 1 && args[1].tag == TagDouble)
            return FilterAdjustBrightness(image, single_precision(args[1].u.d));
        return false;
    case IMG_ADJUST_CONTRAST: return integer_arg(args, 1, a) && FilterAdjustContrast(image, a);
    case IMG_ADJUST_HS:
        integer_arg(args, 1, a);
        integer_arg(args, 2, b);
        // Both arguments default to 0, and two zeros count as success without running the filter.
        return (a == 0 && b == 0) || FilterAdjustHs(image, a, b);
    case IMG_EMBOSS:
        a = 2;
        integer_arg(args, 1, a);
        return FilterEmboss(image, a);
    case IMG_CROP:
        return integer_arg(args, 1, a) && integer_arg(args, 2, b) && integer_arg(args, 3, c) &&
               integer_arg(args, 4, d) && FilterCrop(image, a, b, c, d);
    default: return false;
    }
}

// Members that need an object holding a picture.
bool needs_picture(int member)
{
    // The range relies on the order of ImageMember. load, getCount, the captures and the twain
    // members lie outside it and work without an object.
    return (member >= IMG_SAVE && member <= IMG_CROP) || member == IMG_LOAD_IMAGE || member == IMG_COPY ||
           member == IMG_WIDTH || member == IMG_HEIGHT || member == IMG_BIT_COUNT;
}

// Runs a method call: 1 means handled with the result set, 0 that it is not answered here. The
// instance may be null, as some members work without an object. Cases whose helpers write only on
// success store a default result first, so an early return still leaves a defined value.
int Image_MethodProc(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, ScriptValue* result,
                     ScriptValue* args)
{
    // Answered before the member lookup, since this name is not in member_names, and without
    // needing a picture.
    if (atom == vm->atom_to_string) {
        string_from_cstr(vm, result, "[object Image]");
        return 1;
    }
    int member = class_member_index(cls, atom, IMG_COUNT);
    if (member < 0) return 0;
    ImageData* image = static_cast<ImageData*>(instance);
    // Guards the uses of image below: each case that dereferences it is a member needs_picture
    // accepts.
    if (needs_picture(member) && !image) return 0;
    switch (member) {
    case IMG_LOAD:
        *result = value_null();
        with_native_memory(vm, [&] { load(vm, args, result); });
        return 1;
    case IMG_GET_COUNT:
        *result = value_undefined();
        with_native_memory(vm, [&] { get_count(vm, args, result); });
        return 1;
    case IMG_CAPTURE_SCREEN:
    case IMG_CAPTURE_MOVIE:
    case IMG_CAPTURE_FRAME:
        with_native_memory(vm, [&] { capture(vm, member, args, result); });
        return 1;
    case IMG_TWAIN_INIT:
        ImageTwain().OpenDsm(ImageMainWindow());
        *result = value_undefined();
        return 1;
    case IMG_TWAIN_SELECT_SOURCE:
        if (ImageTwain().IsReady()) ImageTwain().SelectSource();
        *result = value_undefined();
        return 1;
    case IMG_TWAIN_ACQUIRE:
        ImageTwain().Acquire(-1);  // as many pictures as the user scans
        *result = value_undefined();
        return 1;
    case IMG_SAVE:
        *result = value_bool(false);
        with_native_memory(vm, [&] { *result = value_bool(save(vm, *image, args)); });
        return 1;
    case IMG_LOAD_IMAGE:
        *result = value_bool(false);
        with_native_memory(vm, [&] { *result = value_bool(load_into_movie(*image, args)); });
        return 1;
    case IMG_COPY: *result = value_bool(CopyDibToClipboard(image->header, image->bits) != 0); return 1;
    case IMG_WIDTH:
    case IMG_HEIGHT:
    case IMG_BIT_COUNT:
    case IMG_TWAIN_READY:
    case IMG_TWAIN_SOURCE_SELECTED:
    // Image_PropertyProc answers these; 0 declines them as methods.
    case IMG_ON_COPY_IMAGE: return 0;  // properties
    // What remains is IMG_MIRROR to IMG_CROP, all of which need a picture, so image is not null. A
    // new member outside that range needs its own case above.
    default:
        *result = value_bool(filter(member, *image, args));
        return 1;
    }
}

// Reads the property into value, or writes it when set is nonzero. Assigning to the read-only ones
// returns 1 and changes nothing; only onCopyImage stores a value. The twain properties need no
// object, while width, height and bitCount return 0 without one.
int Image_PropertyProc(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, int set, ScriptValue* value)
{
    int member = class_member_index(cls, atom, IMG_COUNT);
    const ImageData* image = static_cast<const ImageData*>(instance);
    switch (member) {
    case IMG_WIDTH:
    case IMG_HEIGHT:
    case IMG_BIT_COUNT:
        if (!image) return 0;
        if (!set) {
            const DibHeader& info = *image->info();
            *value = value_int(member == IMG_WIDTH ? info.biWidth : member == IMG_HEIGHT ? info.biHeight : info.biBitCount);
        }
        return 1;
    case IMG_TWAIN_READY:
        if (!set) *value = value_bool(ImageTwain().IsReady());
        return 1;
    case IMG_TWAIN_SOURCE_SELECTED:
        if (!set) *value = value_bool(ImageTwain().SourceSelected());
        return 1;
    case IMG_ON_COPY_IMAGE:
        if (set) ImageTwain().SetOnCopyImage(*value);
        else *value = ImageTwain().GetOnCopyImage();
        return 1;
    default: return 0;
    }
}

void Image_Delete(ClassDescriptor*, void* instance)
{
    ImageData* image = static_cast<ImageData*>(instance);
    if (!image) return;
    // The picture's two blocks belong to the C heap and the ImageData to the interpreter's, so
    // each goes back through its own function.
    std::free(image->header);
    std::free(image->bits);
    vm_free(image);
}

// The interpreter is going away: its scanning handler goes with it, and the
// Source Manager is closed and unloaded.
void Image_FreeClassData(void* atoms)
{
    // ClearContext is given the atoms, so it must run before they are freed.
    ImageTwain().ClearContext(atoms);
    ImageTwain().UnloadDsm();
    vm_free(atoms);
}

}  // namespace

void Image_Register(ScriptVM* vm)
{
    ClassDescriptor* cls = class_define(vm);
    cls->call = HostObject_CallEmpty;
    cls->method = Image_MethodProc;
    cls->property = Image_PropertyProc;
    cls->construct = HostObject_NewEmpty;
    cls->destroy = Image_Delete;
    // The names must be interned before SetContext below, which passes the resulting atoms to the
    // scanning object.
    const uint32_t* atoms = class_intern_members(vm, cls, member_names, IMG_COUNT);
    cls->free_class_data = Image_FreeClassData;
    ImageTwain().SetContext(vm, atoms);
    class_bind_global(vm, cls, "Image");
}
