// The class object carries the handlers, the printer choice and the job
// calls; a handler gets a context object (an instance) that also carries
// the job's device context, print information and page drawing state, and
// draws through it. No member raises a script error.
#include "objects/media/printer/printer_class.h"

#include <cstdlib>
#include <memory>

#include "engine/corelib/class_support.h"
#include "engine/vm/array.h"
#include "engine/vm/calls.h"
#include "engine/vm/convert.h"
#include "engine/vm/error.h"
#include "engine/vm/gc.h"
#include "engine/vm/object.h"
#include "objects/desktop/dialogs/font_object_native.h"
#include "objects/desktop/host_text.h"
#include "objects/media/image/image_codec.h"
#include "objects/media/image/image_data.h"
#include "objects/media/image/image_system.h"
#include "objects/media/printer/print_draw_win32.h"
#include "objects/media/printer/print_preview_win32.h"
#include "objects/media/printer/script_printer_win32.h"

namespace {

// The order carries meaning. kMembers lists the names in the same order, since registration
// interns name i into atom i. The five handlers are adjacent, so a member minus
// M_ON_PREPARE_PRINTING is its handler slot. From M_PRINT_TEXT on come the methods, which is how
// the property and method functions tell them from properties; print and printPreview sit among
// the properties and are tested by name.
enum Member {
    M_PAGE_HEIGHT, M_PAGE_WIDTH, M_PAGE_COUNT, M_PRINTER_INDEX, M_PRINTERS, M_TITLE, M_ORIENTATION,
    M_PAPER_SIZE, M_COPIES, M_CONTINUE_PRINTING, M_SILENT, M_ON_PREPARE_PRINTING, M_ON_BEGIN_PRINTING,
    M_ON_END_PRINTING, M_ON_NEW_PAGE, M_ON_PRINT, M_PRINT, M_PRINT_PREVIEW, M_FONT, M_BRUSH, M_PEN,
    M_BK_COLOR, M_TEXT_COLOR, M_BK_MODE, M_PRINT_TEXT, M_PRINT_TEXT2, M_GET_TABBED_TEXT_EXTENT,
    M_GET_WRAPPED_TEXT_EXTENT, M_GET_TEXT_HEIGHT, M_GET_TEXT_EXTENT, M_PRINT_IMAGE, M_PRINT_SWF,
    M_GET_IMAGE_SIZE, M_LINE, M_RECTANGLE, M_ROUND_RECT, M_ELLIPSE, M_FILL_RECT, M_COUNT
};
const char* const kMembers[M_COUNT] = {
    "pageHeight", "pageWidth", "pageCount", "printerIndex", "printers", "title", "orientation",
    "paperSize", "copies", "continuePrinting", "silent", "onPreparePrinting", "onBeginPrinting",
    "onEndPrinting", "onNewPage", "onPrint", "print", "printPreview", "font", "brush", "pen",
    "bkColor", "textColor", "bkMode", "printText", "printText2", "getTabbedTextExtent",
    "getWrappedTextExtent", "getTextHeight", "getTextExtent", "printImage", "printSWF",
    "getImageSize", "line", "rectangle", "roundRect", "ellipse", "fillRect"};

// The class data: the member atoms first (the member lookup reads them
// there), then the interpreter, so its end also ends the printer's use of it.
struct PrinterClassData {
    uint32_t atoms[M_COUNT];
    ScriptVM* vm;
};

// Detach sets the printer's vm to null, so an event fired while the preview closes finds no
// interpreter in FirePrintEvent and returns at once. The vm pointer is read out of the data, so
// the data is freed last.
void free_class_data(void* data)
{
    auto* own = static_cast<PrinterClassData*>(data);
    CScriptPrinter::Instance().Detach(own->vm);  // first: the preview's end must not call in
    ClosePrintPreview();
    vm_free(data);
}

// The instance data of a context object; emptied when its handler returns.
struct PrintEventContext {
    // Null while onPreparePrinting runs, because the job has no device context to offer yet.
    HDC dc;
    PrintInfo* info;
    // PrintPage passes one for onPrint; the other events pass null.
    PrintDrawState* draw;
};

void Printer_delete(ClassDescriptor*, void* instance) { delete static_cast<PrintEventContext*>(instance); }

// Keeps the low 32 bits of the converted value: 4294967297 comes out as 1.
int32_t int_of(ScriptVM* vm, const ScriptValue& value) { return (int32_t)value_as_int64(vm, value); }

// An integer property of a plain object, or the default.
int32_t field_of(ScriptVM* vm, const ScriptValue& object, const char* name, int32_t fallback)
{
    ScriptValue field;
    if (object.tag != TagObject || !object_get_property(vm, object.u.o, atom_intern(vm, name), &field))
        return fallback;
    return int_of(vm, field);
}

// A description without fields gives a solid white brush, as style 0 is BS_SOLID. Colours are in
// COLORREF order with red in the lowest byte, so {color: 0xFF} is solid red. The result is null
// when GDI cannot make the brush.
HBRUSH brush_of(ScriptVM* vm, const ScriptValue& description)
{
    LOGBRUSH brush;
    brush.lbStyle = (UINT)field_of(vm, description, "style", 0);
    brush.lbColor = (COLORREF)field_of(vm, description, "color", 0xFFFFFF);
    brush.lbHatch = (ULONG_PTR)field_of(vm, description, "hatch", 0);
    return CreateBrushIndirect(&brush);
}

void set_extent(ScriptVM* vm, ScriptValue* result, int width, int height)
{
    ScriptObject* object = object_new(vm);
    *result = value_object(object);
    object_put_property(vm, object, atom_intern(vm, "width"), value_int(width));
    object_put_property(vm, object, atom_intern(vm, "height"), value_int(height));
}

// The larger of the screen's and the device's resolution over the smaller.
void resolution_ratios(HDC dc, double* rx, double* ry)
{
    // The axes are compared separately because a printer may differ across and down. With a 96 dpi
    // screen and a 600 by 1200 dpi printer the ratios are 6.25 and 12.5.
    HDC screen = GetDC(nullptr);
    *rx = ResolutionRatio(GetDeviceCaps(screen, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSX));
    *ry = ResolutionRatio(GetDeviceCaps(screen, LOGPIXELSY), GetDeviceCaps(dc, LOGPIXELSY));
    ReleaseDC(nullptr, screen);
}

// Stretches the whole bitmap to w by h. A DIB stored top row first has a negative biHeight, so its
// absolute value is the row count: -480 means 480 rows.
void stretch_dib(HDC dc, int x, int y, int w, int h, const void* header, const void* bits)
{
    const DibHeader* info = DibInfo(header);
    StretchDIBits(dc, x, y, w, h, 0, 0, info->biWidth, std::abs(info->biHeight), bits,
                  static_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS, SRCCOPY);
}

// The size is -1 where there is no print information, as on a context kept after its handler
// returned.
int page_size(const PrintInfo* info, bool height)
{
    if (!info) return -1;
    return height ? info->draw_rect.bottom - info->draw_rect.top : info->draw_rect.right - info->draw_rect.left;
}

// The array and the name in hand are rooted because the loop goes on allocating, and a collection
// could otherwise free them. Array positions are the numbers printerIndex uses.
void read_printers(ScriptVM* vm, ScriptValue* value)
{
    const CPrinterList& printers = CScriptPrinter::Instance().Printers();
    array_new(value, vm, printers.count());
    TemporaryRoots roots(vm);
    roots.add(value);
    ScriptValue name = value_undefined();
    roots.add(&name);
    for (uint32_t i = 0; i < printers.count(); ++i) {
        host_text_from_ansi(vm, &name, printers.GetPrinterName(i));
        array_set_element(vm, *value, name, i);
    }
}

// Looks the current printer's name up, ignoring case, in the same cached list; -1 when there is no
// current printer or the list lacks it.
int printer_index()
{
    std::string name;
    if (!DefaultPrinterName(&name)) return -1;
    const CPrinterList& printers = CScriptPrinter::Instance().Printers();
    for (uint32_t i = 0; i < printers.count(); ++i)
        if (lstrcmpiA(printers.GetPrinterName(i).c_str(), name.c_str()) == 0) return (int)i;
    return -1;
}

// orientation, paperSize and copies: read from the application's printer;
// written there and into the job's device context, only inside a job.
void printer_setting(ScriptVM* vm, int member, bool set, ScriptValue* value, HDC dc)
{
    HGLOBAL handle = AppPrinterDevMode();
    auto* mode = handle ? static_cast<DEVMODEA*>(GlobalLock(handle)) : nullptr;
    if (!set) {
        if (!mode) *value = value_int(0);
        else if (member == M_ORIENTATION) *value = value_bool(mode->dmOrientation == DMORIENT_LANDSCAPE);
        else if (member == M_PAPER_SIZE) *value = value_int(mode->dmPaperSize);
        else *value = value_int(mode->dmCopies);
    } else if (mode && dc) {
        // The device context is null in onPreparePrinting, so onBeginPrinting is the first handler
        // where an assignment takes effect. The dmFields bit set with a value tells the driver
        // that the member is valid.
        if (member == M_ORIENTATION) {
            mode->dmOrientation = value_to_boolean(vm, *value) ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
            mode->dmFields |= DM_ORIENTATION;
        } else if (member == M_PAPER_SIZE) {
            mode->dmPaperSize = (short)int_of(vm, *value);
            mode->dmFields |= DM_PAPERSIZE;
        } else if (int copies = int_of(vm, *value); copies > 0) {
            mode->dmCopies = (short)copies;
            mode->dmFields |= DM_COPIES;
        }
        // The changed DEVMODE alone would affect only device contexts created later; this applies
        // it to the one the job is using.
        ResetDCA(dc, mode);
    }
    if (mode) GlobalUnlock(handle);
}

// Assigning a font also sets the text colour, so a script that wants another colour must assign
// textColor after font. CLR_INVALID leaves both font and colour as they were.
void set_font(ScriptVM* vm, PrintDrawState* draw, const ScriptValue& value)
{
    LOGFONTA font;
    COLORREF colour = FontObjectToLogFont(vm, draw->dc, value, &font);
    if (colour == CLR_INVALID) return;
    if (HFONT made = CreateFontIndirectA(&font)) draw->SelectFont(made);
    SetTextColor(draw->dc, colour);
}

// Returns 0 for a name that is not a property here and 1 for one that was dealt with, even when a
// write had no effect. The events fill in different parts of the context, so a case tests the
// pointer it needs.
int Printer_property(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, int set, ScriptValue* value)
{
    int member = class_member_index(cls, atom, M_COUNT);
    if (member < 0 || member == M_PRINT || member == M_PRINT_PREVIEW || member >= M_PRINT_TEXT) return 0;
    CScriptPrinter& printer = CScriptPrinter::Instance();
    auto* context = static_cast<PrintEventContext*>(instance);
    HDC dc = context ? context->dc : nullptr;
    PrintInfo* info = context ? context->info : nullptr;
    PrintDrawState* draw = context ? context->draw : nullptr;
    if (!set) *value = value_undefined();

    switch (member) {
    case M_PAGE_HEIGHT:
    case M_PAGE_WIDTH:
        if (!set) *value = value_int(page_size(info, member == M_PAGE_HEIGHT));
        break;
    case M_PAGE_COUNT:
        // PrintPagesOf copies the limits into the page run before the first page, so a count set
        // in onNewPage or onPrint no longer changes the running job. A count of 3 gives pages 0, 1
        // and 2.
        if (set && info) SetPrintPageCount(&info->pages, int_of(vm, *value));
        break;
    case M_PRINTER_INDEX:
        if (!set) *value = value_int(printer_index());
        else SelectAppPrinter(printer.Printers(), int_of(vm, *value));
        break;
    case M_PRINTERS:
        if (!set) read_printers(vm, value);
        break;
    case M_TITLE:
        // RunJob reads the title before it fires onBeginPrinting, so onPreparePrinting is the last
        // handler that can still name the current job's document.
        if (set) printer.title = host_text_to_ansi(vm, *value);
        else host_text_from_ansi(vm, value, printer.title);
        break;
    case M_ORIENTATION:
    case M_PAPER_SIZE:
    case M_COPIES:
        printer_setting(vm, member, set, value, dc);
        break;
    case M_CONTINUE_PRINTING:
        // RunJob tests this flag after the first onNewPage call for a page. Cleared there, it
        // stops the job before that page starts; cleared in onPrint, the current page is finished
        // first.
        if (!info) break;
        if (set) info->continue_printing = value_to_boolean(vm, *value) != 0;
        else *value = value_bool(info->continue_printing);
        break;
    case M_SILENT:
        // Set in onPreparePrinting, it takes the default printer and shows the print dialog only
        // if that gives no device context. RunJob reads it again after onBeginPrinting to decide
        // whether the status window appears.
        if (!info) break;
        if (set) info->direct = value_to_boolean(vm, *value) != 0;
        else *value = value_bool(info->direct);
        break;
    case M_ON_PREPARE_PRINTING:
    case M_ON_BEGIN_PRINTING:
    case M_ON_END_PRINTING:
    case M_ON_NEW_PAGE:
    case M_ON_PRINT: {
        // onPreparePrinting is slot 0 and onPrint slot 4. FirePrintEvent fetches handlers by event
        // number, so the event constants must follow the same order.
        const int index = member - M_ON_PREPARE_PRINTING;
        if (!set) *value = printer.handlers.Get(index);
        else printer.handlers.Store(vm, index, *value, false);
        break;
    }
    default:  // the drawing state's settings: written only
        if (!set || !draw) break;
        if (member == M_FONT) set_font(vm, draw, *value);
        else if (member == M_PEN) {
            if (value->tag != TagObject) break;
            int style = field_of(vm, *value, "style", 0), width = field_of(vm, *value, "width", 1);
            COLORREF colour = (COLORREF)field_of(vm, *value, "color", 0xFFFFFF);
            if (HPEN pen = CreatePen(style, width, colour)) draw->SelectPen(pen);
        } else if (member == M_BRUSH) {
            // Without this test a plain number would become a white brush, since field_of answers
            // with its defaults for anything that is not an object.
            if (value->tag != TagObject) break;
            if (HBRUSH brush = brush_of(vm, *value)) draw->SelectBrush(brush);
        } else if (member == M_BK_COLOR) SetBkColor(draw->dc, (COLORREF)int_of(vm, *value));
        else if (member == M_TEXT_COLOR) SetTextColor(draw->dc, (COLORREF)int_of(vm, *value));
        else if (member == M_BK_MODE) SetBkMode(draw->dc, value_to_boolean(vm, *value) ? TRANSPARENT : OPAQUE);
        break;
    }
    return 1;
}

// The caller must have checked that four arguments are there from `first` on. 10, 20, 100, 50
// gives left 10, top 20, right 110, bottom 70.
RECT rect_of(ScriptVM* vm, const ScriptValue* args, int first)
{
    int x = int_of(vm, args[first]), y = int_of(vm, args[first + 1]);
    return RECT{x, y, RectEdge(x, int_of(vm, args[first + 2])), RectEdge(y, int_of(vm, args[first + 3]))};
}

// The picture is a file path or an image object. A file is decoded here and its two buffers are
// freed here; those that Image_GetDib gives for an image object are not freed.
void print_image(ScriptVM* vm, HDC dc, const ScriptValue* args)
{
    RECT to = rect_of(vm, args, 2);
    const ScriptValue& picture = args[1];
    if (picture.tag == TagString) {
        std::string path = host_text_to_ansi(vm, picture);
        std::unique_ptr<CImageCodec> codec = CreateImageCodec(path);
        void* header = nullptr;
        void* bits = nullptr;
        // A picture that cannot be read is skipped.
        if (codec && codec->Load(path, &header, &bits, 0xFFFFFF, 0, 0) && header && bits)
            stretch_dib(dc, to.left, to.top, to.right - to.left, to.bottom - to.top, header, bits);
        std::free(header);
        std::free(bits);
        return;
    }
    void* header = nullptr;
    void* bits = nullptr;
    Image_GetDib(vm, picture, &header, &bits);
    if (header && bits) stretch_dib(dc, to.left, to.top, to.right - to.left, to.bottom - to.top, header, bits);
}

// Captures the frame at screen scale and stretches it to the page. For a width of 600 on a 600 dpi
// printer with a 96 dpi screen the ratio is 6.25, so the frame is captured 96 pixels wide.
void print_movie_frame(ScriptVM* vm, HDC dc, const ScriptValue* args)
{
    std::string path = host_text_to_ansi(vm, args[1]);
    int frame = int_of(vm, args[2]);
    RECT to = rect_of(vm, args, 3);
    int w = to.right - to.left, h = to.bottom - to.top;
    if (w <= 0 || h <= 0) return;
    double rx, ry;
    resolution_ratios(dc, &rx, &ry);
    void* header = nullptr;
    void* bits = nullptr;
    if (!ImageCaptureFrame(path, frame, (int)(w / rx), (int)(h / ry), &header, &bits)) return;
    stretch_dib(dc, to.left, to.top, w, h, header, bits);
    std::free(header);
    std::free(bits);
}

// An object describes a brush; any other value is taken as a colour number. The brush lives for
// this call only, so the one selected through the brush property stays in place.
void fill_rect(ScriptVM* vm, HDC dc, const ScriptValue* args)
{
    RECT rect = rect_of(vm, args, 1);
    const ScriptValue& fill = args[5];
    HBRUSH brush = fill.tag == TagObject ? brush_of(vm, fill) : CreateSolidBrush((COLORREF)int_of(vm, fill));
    if (!brush) return;
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

// The extent of the text on one line, tab stops every `tab` (in quarters of the
// average character width; 0 for the default).
TextExtent tabbed_extent(HDC dc, const std::string& text, int tab)
{
    TEXTMETRICA metrics = {};
    GetTextMetricsA(dc, &metrics);
    // With no tab given and an average character width of 8, stops fall every 64 units: 32
    // quarters of 8. GDI repeats a single stop across the line.
    INT stop = TabStopWidth(tab, metrics.tmAveCharWidth);
    DWORD extent = GetTabbedTextExtentA(dc, text.c_str(), (int)text.size(), 1, &stop);
    return TextExtent{LOWORD(extent), HIWORD(extent)};
}

void text_extent(ScriptVM* vm, HDC dc, const ScriptValue* args, ScriptValue* result, bool tabbed)
{
    std::string text = host_text_to_ansi(vm, args[1]);
    TextExtent size = {};
    if (!tabbed) {
        SIZE plain = {};
        GetTextExtentPoint32A(dc, text.c_str(), (int)text.size(), &plain);
        size = TextExtent{(int)plain.cx, (int)plain.cy};
    } else {
        size = tabbed_extent(dc, text, proc_arg_count(args) >= 2 ? int_of(vm, args[2]) : 0);
    }
    set_extent(vm, result, size.width, size.height);
}

void wrapped_extent(ScriptVM* vm, HDC dc, const ScriptValue* args, ScriptValue* result)
{
    std::string text = host_text_to_ansi(vm, args[1]);
    int width = int_of(vm, args[2]);
    int tab = proc_arg_count(args) >= 3 ? int_of(vm, args[3]) : 0;
    // Settled here so that the wrapping and the one-line measurement passed to it use the same tab
    // size.
    if (tab <= 0) tab = 32;
    GdiTextCanvas canvas(dc);
    TextExtent size = WrappedTextExtent(canvas, text, width, tab, tabbed_extent(dc, text, tab));
    set_extent(vm, result, size.width, size.height);
}

// Hands back the text that was not reached, so that a script can go on with it on the next page.
// The result is null when everything was printed and stays undefined when the first argument is
// not a string.
void print_text2(ScriptVM* vm, HDC dc, const ScriptValue* args, ScriptValue* result)
{
    if (args[1].tag != TagString) return;
    std::string text = host_text_to_ansi(vm, args[1]);
    RECT to = rect_of(vm, args, 2);
    int64_t count = proc_arg_count(args);
    int tab = count >= 6 ? int_of(vm, args[6]) : 0;
    bool wrap = count >= 7 ? value_to_boolean(vm, args[7]) != 0 : true;
    TextRect rect = {to.left, to.top, to.right, to.bottom};
    GdiTextCanvas canvas(dc);
    // The offset counts bytes of the converted ANSI text: for 1000 bytes and a returned 640, the
    // script gets the last 360 back.
    size_t reached = DrawWrappedText(canvas, text, wrap, tab > 0 ? tab : 32, &rect, 0, text.size(), false);
    if (reached >= text.size()) *result = value_null();
    else host_text_from_ansi(vm, result, text.substr(reached));
}

// The helpers index the argument array without checking, so this count guards them. printText
// needs 6: text, x, y, width, height and format. Optional arguments are left out; the helpers
// check proc_arg_count for those.
int arguments_needed(int member)
{
    switch (member) {
    case M_PRINT_TEXT: case M_GET_TEXT_HEIGHT: case M_PRINT_SWF: case M_ROUND_RECT: return 6;
    case M_PRINT_TEXT2: case M_PRINT_IMAGE: case M_FILL_RECT: return 5;
    case M_LINE: case M_RECTANGLE: case M_ELLIPSE: return 4;
    case M_GET_WRAPPED_TEXT_EXTENT: return 2;
    default: return 1;
    }
}

// Methods that draw need the page's drawing state; the others say what
// they need. A call without its arguments does nothing.
int Printer_method(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, ScriptValue* result,
                   ScriptValue* args)
{
    if (atom == vm->atom_to_string) {
        value_static_ascii(vm, result, u"[object Printer]");
        return 1;
    }
    int member = class_member_index(cls, atom, M_COUNT);
    // A failed lookup is negative and so also falls below M_PRINT_TEXT, which makes unknown names
    // return 0 here.
    if (member != M_PRINT && member != M_PRINT_PREVIEW && member < M_PRINT_TEXT) return 0;
    *result = value_undefined();
    auto* context = static_cast<PrintEventContext*>(instance);
    HDC dc = context ? context->dc : nullptr;
    PrintDrawState* draw = context ? context->draw : nullptr;
    int64_t count = proc_arg_count(args);

    if (member == M_PRINT) {
        // Runs the whole job before returning, with the handlers called from inside it. Called
        // again from a handler, it returns at once.
        CScriptPrinter::Instance().Print();
        return 1;
    }
    if (member == M_PRINT_PREVIEW) {
        OpenPrintPreview();
        return 1;
    }
    if (count < arguments_needed(member)) return 1;
    // Comes before the drawing-state test because it needs only a device context, and so works
    // from onBeginPrinting on. At a ratio of 6.25 a 200 by 100 picture is reported as 1250 by 625.
    if (member == M_GET_IMAGE_SIZE) {
        void* header = nullptr;
        void* bits = nullptr;
        Image_GetDib(vm, args[1], &header, &bits);
        if (!dc || !header) return 1;
        double rx, ry;
        resolution_ratios(dc, &rx, &ry);
        const DibHeader* info = DibInfo(header);
        set_extent(vm, result, ScaledExtent(info->biWidth, rx), ScaledExtent(std::abs(info->biHeight), ry));
        return 1;
    }
    if (!draw) return 1;
    HDC page = draw->dc;
    switch (member) {
    case M_PRINT_TEXT: {
        std::string text = host_text_to_ansi(vm, args[1]);
        RECT rect = rect_of(vm, args, 2);
        DrawTextA(page, text.c_str(), (int)text.size(), &rect, (UINT)int_of(vm, args[6]));
        break;
    }
    case M_PRINT_TEXT2: print_text2(vm, page, args, result); break;
    case M_GET_TABBED_TEXT_EXTENT: text_extent(vm, page, args, result, true); break;
    case M_GET_TEXT_EXTENT: text_extent(vm, page, args, result, false); break;
    case M_GET_WRAPPED_TEXT_EXTENT: wrapped_extent(vm, page, args, result); break;
    case M_GET_TEXT_HEIGHT: {
        std::string text = host_text_to_ansi(vm, args[1]);
        RECT rect = rect_of(vm, args, 2);
        // DT_CALCRECT measures without drawing. A false last argument measures the text as a
        // single line; a true one lets line breaks in the text add to the height.
        UINT format = DT_CALCRECT | (value_to_boolean(vm, args[6]) ? 0 : DT_SINGLELINE);
        *result = value_int(DrawTextA(page, text.c_str(), (int)text.size(), &rect, format));
        break;
    }
    case M_PRINT_IMAGE: print_image(vm, page, args); break;
    case M_PRINT_SWF: print_movie_frame(vm, page, args); break;
    case M_LINE:
        MoveToEx(page, int_of(vm, args[1]), int_of(vm, args[2]), nullptr);
        LineTo(page, int_of(vm, args[3]), int_of(vm, args[4]));
        break;
    case M_RECTANGLE:
    case M_ELLIPSE: {
        RECT rect = rect_of(vm, args, 1);
        if (member == M_RECTANGLE) Rectangle(page, rect.left, rect.top, rect.right, rect.bottom);
        else Ellipse(page, rect.left, rect.top, rect.right, rect.bottom);
        break;
    }
    case M_ROUND_RECT: {
        RECT rect = rect_of(vm, args, 1);
        RoundRect(page, rect.left, rect.top, rect.right, rect.bottom, int_of(vm, args[5]), int_of(vm, args[6]));
        break;
    }
    case M_FILL_RECT: fill_rect(vm, page, args); break;
    default: break;
    }
    return 1;
}

void Printer_call(ScriptVM* vm, ClassDescriptor* cls, void*, ScriptValue* result, ScriptValue* args)
{
    HostObject_NewEmpty(vm, cls, args, result);
}

}  // namespace

void FirePrintEvent(int event, int argument, HDC dc, PrintInfo* info, PrintDrawState* draw)
{
    CScriptPrinter& printer = CScriptPrinter::Instance();
    ScriptVM* vm = printer.vm;
    ClassDescriptor* cls = vm ? class_registered(vm, "Printer") : nullptr;
    if (!cls) return;
    PrintEventContext* context = nullptr;
    CallScriptHandler(vm, printer.handlers.Get(event), [&](HandlerCall& call) {
        // The unique_ptr holds the structure until class_bind has tied it to the script object;
        // from then on Printer_delete frees it with that object.
        auto made = std::make_unique<PrintEventContext>(PrintEventContext{dc, info, draw});
        class_bind(vm, &call.self, cls, made.get());
        context = made.release();
        call.Add(value_int(argument));
    });
    // A script may keep the context object, but the pointers in it are good only for the time of
    // the event. With nulls its members act as they do outside a job. `context` itself is null
    // when the lambda did not run.
    if (context) *context = PrintEventContext{nullptr, nullptr, nullptr};
}

void Printer_Register(ScriptVM* vm)
{
    ClassDescriptor* cls = class_define(vm);
    auto* data = static_cast<PrinterClassData*>(vm_calloc(vm, 1, sizeof(PrinterClassData)));
    for (int i = 0; i < M_COUNT; ++i) data->atoms[i] = atom_intern(vm, kMembers[i]);
    data->vm = vm;
    cls->class_data = data;
    cls->free_class_data = free_class_data;
    cls->call = Printer_call;
    cls->construct = HostObject_NewEmpty;
    cls->method = Printer_method;
    cls->property = Printer_property;
    cls->destroy = Printer_delete;
    CScriptPrinter::Instance().Attach(vm);
    class_bind_global(vm, cls, "Printer");
}
