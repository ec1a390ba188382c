// Picture files: JPEG through our libjpeg, everything else through the
// system's OLE picture loader; both end as a 32-bit DIB section.
#include "platform/forms/forms.h"

#include <ole2.h>
#include <olectl.h>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace forms {

// Pictures beyond this many pixels are refused rather than allocated.
constexpr long long kMaxPixels = 64LL * 1024 * 1024;

Bitmap::~Bitmap() { DeleteObject(bitmap_); }

void Bitmap::draw(HDC dc, int x, int y) const {
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, bitmap_);
  BitBlt(dc, x, y, width_, height_, memory, 0, 0, SRCCOPY);
  // The bitmap is taken out of the DC before that is deleted, because a bitmap can be selected
  // into only one DC at a time.
  SelectObject(memory, old);
  DeleteDC(memory);
}

// The caller owns the returned handle. The memory behind bits belongs to the bitmap and goes with
// it.
static HBITMAP create_dib(int width, int height, void** bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

// base must stay the first member: libjpeg hands back a pointer to it, which jpeg_fail casts to
// the whole struct.
struct JpegErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

// Replaces libjpeg's default handler, which would exit the process. It must not return, so it
// jumps back to the setjmp in decode_jpeg.
static void jpeg_fail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1); }
static void jpeg_quiet(j_common_ptr) {}

// Plain C style on purpose: longjmp must not skip C++ destructors.
static HBITMAP decode_jpeg(const unsigned char* data, std::size_t size, int* width, int* height) {
  jpeg_decompress_struct info;
  JpegErrorManager errors;
  // Volatile because it changes between setjmp and longjmp; otherwise its value after the jump
  // would be indeterminate and the cleanup could not rely on it.
  HBITMAP volatile bitmap = nullptr;
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = jpeg_fail;
  errors.base.output_message = jpeg_quiet;
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    if (bitmap) DeleteObject(bitmap);
    return nullptr;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  // Set after jpeg_read_header, which fills in the default output format, and before decompression
  // starts.
  info.out_color_space = JCS_EXT_BGRX;  // the DIB's own byte order
  jpeg_start_decompress(&info);
  // The product is formed in 64 bits, so it cannot wrap. 8192 by 8192 just passes; one more column
  // is refused.
  if (static_cast<long long>(info.output_width) * info.output_height > kMaxPixels) {
    jpeg_destroy_decompress(&info);
    return nullptr;
  }
  void* bits = nullptr;
  bitmap = create_dib(info.output_width, info.output_height, &bits);
  if (!bitmap) {
    jpeg_destroy_decompress(&info);
    return nullptr;
  }
  while (info.output_scanline < info.output_height) {
    // Rows are 4 bytes a pixel with no padding, so row 2 of a picture 100 wide starts at byte 800.
    // jpeg_read_scanlines advances output_scanline, which ends the loop.
    JSAMPROW row = static_cast<unsigned char*>(bits) + static_cast<std::size_t>(info.output_scanline) * info.output_width * 4;
    jpeg_read_scanlines(&info, &row, 1);
  }
  *width = info.output_width;
  *height = info.output_height;
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return bitmap;
}

static HBITMAP decode_with_ole(const std::string& bytes, int* width, int* height) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (!memory) return nullptr;
  memcpy(GlobalLock(memory), bytes.data(), bytes.size());
  GlobalUnlock(memory);
  IStream* stream = nullptr;
  // TRUE hands the memory to the stream, which frees it on its last Release; only when this call
  // fails is it freed by hand.
  if (FAILED(CreateStreamOnHGlobal(memory, TRUE, &stream))) {
    GlobalFree(memory);
    return nullptr;
  }
  IPicture* picture = nullptr;
  HRESULT hr = OleLoadPicture(stream, static_cast<LONG>(bytes.size()), FALSE, IID_IPicture,
                              reinterpret_cast<void**>(&picture));
  stream->Release();
  if (FAILED(hr) || !picture) return nullptr;
  OLE_XSIZE_HIMETRIC hm_width = 0;
  OLE_YSIZE_HIMETRIC hm_height = 0;
  picture->get_Width(&hm_width);
  picture->get_Height(&hm_height);
  // Himetric (0.01 mm) to screen pixels.
  int w = MulDiv(hm_width, screen_dpi(), 2540), h = MulDiv(hm_height, screen_dpi(), 2540);
  HBITMAP bitmap = nullptr;
  void* bits = nullptr;
  if (w > 0 && h > 0 && static_cast<long long>(w) * h <= kMaxPixels) bitmap = create_dib(w, h, &bits);
  if (bitmap) {
    // Fills the bitmap with white, which shows through where the picture is transparent.
    memset(bits, 0xFF, static_cast<std::size_t>(w) * h * 4);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // Himetric y runs upwards, so the source starts at the full height and has a negative extent;
    // otherwise the picture would come out upside down.
    picture->Render(dc, 0, 0, w, h, 0, hm_height, hm_width, -hm_height, nullptr);
    SelectObject(dc, old);
    DeleteDC(dc);
    *width = w;
    *height = h;
  }
  picture->Release();
  return bitmap;
}

std::shared_ptr<Bitmap> try_load_picture(const std::wstring& path) {
  std::optional<std::string> bytes = read_file_bytes(path);
  if (!bytes || bytes->empty()) return nullptr;
  int width = 0, height = 0;
  HBITMAP bitmap = nullptr;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes->data());
  // Chosen by the JPEG signature, not the file extension. A JPEG that libjpeg rejects still gets a
  // try with the OLE loader.
  if (bytes->size() > 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
    bitmap = decode_jpeg(data, bytes->size(), &width, &height);
  if (!bitmap) bitmap = decode_with_ole(*bytes, &width, &height);
  if (!bitmap) return nullptr;
  // From here the Bitmap owns the handle and deletes it with the last reference.
  return std::make_shared<Bitmap>(bitmap, width, height);
}

std::shared_ptr<Bitmap> load_picture(const std::wstring& path) {
  std::shared_ptr<Bitmap> picture = try_load_picture(path);
  if (!picture) {
    // Looked up only after a failure, to pick the message: an empty file counts as invalid, not as
    // missing. runtime_error does not return, so callers never get null.
    bool exists = GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    runtime_error((exists ? L"Invalid picture: " : L"File not found: ") + path);
  }
  return picture;
}

}  // namespace forms
