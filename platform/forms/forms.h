// A small forms toolkit on plain Win32 for the map quiz and its editor:
// forms, labels, frames, picture boxes, shapes and lines, file lists, text
// boxes and buttons, message and input boxes. Positions and sizes are in
// twips (1440 to the inch) at the screen's DPI; texts are wide strings.
//
// Every control is a child window. Our own controls (labels, frames,
// pictures, shapes) share one window class and raise mouse events in twips
// relative to themselves; the standard ones (edit, list box, button) report
// through their parent's WM_COMMAND. A disabled control of our own raises no
// events. Shapes and lines are outlines cut out with a window region that
// let the mouse through, so they can sit over pictures.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/forms/rnd.h"
#include "platform/forms/twips.h"

namespace forms {

struct Rect {
  double left = 0, top = 0, width = 0, height = 0;  // twips
};

enum class Button { left, right, middle };

struct MouseEvent {
  Button button = Button::left;
  double x = 0, y = 0;  // twips, relative to the control
};

struct FontSpec {
  const wchar_t* face = L"Arial";
  int points = 9;
  bool bold = false;
  bool underline = false;
};

// An owned GDI font.
class Font {
 public:
  Font() = default;
  explicit Font(const FontSpec& font);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
  HFONT get() const { return font_; }

 private:
  HFONT font_ = nullptr;
};

// A decoded picture: a 32-bit top-down DIB section.
class Bitmap {
 public:
  Bitmap(HBITMAP bitmap, int width, int height) : bitmap_(bitmap), width_(width), height_(height) {}
  ~Bitmap();
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;
  HBITMAP get() const { return bitmap_; }
  int width() const { return width_; }    // pixels
  int height() const { return height_; }  // pixels
  void draw(HDC dc, int x, int y) const;

 private:
  HBITMAP bitmap_;
  int width_, height_;
};

// Loads a JPEG (our libjpeg) or any picture the system's OLE loader reads
// (GIF, BMP, ICO, WMF). Ends the program with the runtime's message when the
// file is missing or unreadable, as the form system's runtime does.
std::shared_ptr<Bitmap> load_picture(const std::wstring& path);
// The same without ending the program: nothing when the file is unreadable.
std::shared_ptr<Bitmap> try_load_picture(const std::wstring& path);

class Control {
 public:
  Control() = default;
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  HWND hwnd() const { return hwnd_; }
  Control* parent() const { return parent_; }

  void set_visible(bool visible);
  bool visible() const;
  virtual void set_enabled(bool enabled);
  bool enabled() const { return enabled_; }
  virtual void move(const Rect& bounds);
  const Rect& bounds() const { return bounds_; }
  void set_text(std::wstring_view text);
  std::wstring text() const;
  // A system cursor (IDC_CROSS ...) shown over the control.
  void set_mouse_pointer(LPCWSTR cursor);
  void repaint();

  std::function<void()> on_click;
  std::function<void(const MouseEvent&)> on_mouse_down, on_mouse_move, on_mouse_up;

  // Paints this control's background into `dc` (in its own client
  // coordinates); transparent children call it on their parent.
  virtual void paint_background(HDC dc);

 protected:
  // Makes the window: our own class when `window_class` is null.
  void create(Control* parent, LPCWSTR window_class, DWORD style, DWORD ex_style, const Rect& bounds,
              std::wstring_view text = {});
  virtual void paint(HDC dc);
  virtual LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam);
  // WM_COMMAND from a standard control, sent to the control itself.
  virtual void on_command(WORD code) {}
  // Paints the parent's background behind this control.
  void paint_parent_background(HDC dc);

  HWND hwnd_ = nullptr;
  Control* parent_ = nullptr;
  Rect bounds_;
  bool enabled_ = true;
  LPCWSTR cursor_ = nullptr;

 private:
  friend LRESULT CALLBACK control_window_proc(HWND, UINT, WPARAM, LPARAM);
  LRESULT handle_mouse(UINT message, WPARAM wparam, LPARAM lparam);
  MouseEvent mouse_event(UINT message, LPARAM lparam) const;
};

enum class BorderStyle { none, fixed_single };

struct FormArgs {
  std::wstring caption;
  double width = 0, height = 0;  // twips, the whole window
  BorderStyle border = BorderStyle::fixed_single;
  bool min_button = true;
  COLORREF back_color = RGB(0xE0, 0xE0, 0xE0);
};

// A top-level form. Closing it ends the message loop.
class Form : public Control {
 public:
  void create(const FormArgs& args);
  void set_picture(std::shared_ptr<Bitmap> picture);
  void show();
  void unload();
  void minimize();
  // Screen position of the window, in twips.
  double left() const;
  double top() const;
  void move_to(double left, double top);
  // Paints at once everything that waits to be painted.
  void refresh();
  void paint_background(HDC dc) override;

 protected:
  LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  COLORREF back_color_ = RGB(0xE0, 0xE0, 0xE0);
  std::shared_ptr<Bitmap> picture_;
};

enum class Align { left, center, right };

// A transparent text label.
class Label : public Control {
 public:
  void create(Control* parent, const Rect& bounds, std::wstring_view caption, const FontSpec& font = {},
              Align align = Align::left);
  void set_underline(bool underline);
  void set_fore_color(COLORREF color);

 protected:
  void paint(HDC dc) override;

 private:
  FontSpec spec_;
  std::unique_ptr<Font> font_;
  COLORREF fore_color_ = RGB(0, 0, 0);
  Align align_ = Align::left;
};

// A frame: an opaque container, with a caption and an etched border or
// borderless.
class Frame : public Control {
 public:
  void create(Control* parent, const Rect& bounds, std::wstring_view caption, bool border,
              COLORREF back_color = RGB(0xE0, 0xE0, 0xE0));
  void paint_background(HDC dc) override;

 protected:
  void paint(HDC dc) override;

 private:
  std::unique_ptr<Font> font_;
  COLORREF back_color_ = RGB(0xE0, 0xE0, 0xE0);
  bool border_ = false;
};

// An image or picture box: shows its picture at the natural size and sizes
// itself to it; may hold shapes.
class PictureBox : public Control {
 public:
  void create(Control* parent, double left, double top);
  void set_picture(std::shared_ptr<Bitmap> picture);
  void paint_background(HDC dc) override;

 protected:
  void paint(HDC dc) override;

 private:
  std::shared_ptr<Bitmap> picture_;
};

// A rectangle outline or a horizontal or vertical line, one pixel wide.
class Shape : public Control {
 public:
  void create(Control* parent, const Rect& bounds, COLORREF color, bool outline = true);
  void set_border_color(COLORREF color);
  void move(const Rect& bounds) override;

 protected:
  void paint(HDC dc) override;
  LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  void cut_region();
  COLORREF color_ = 0;
  bool outline_ = true;
};

// The file names of one folder that match a pattern.
class FileList : public Control {
 public:
  void create(Control* parent, const Rect& bounds);
  // `folder` ends with a backslash; `pattern` such as "*.txt*".
  void set_path(const std::wstring& folder, const std::wstring& pattern);
  void refresh();
  // The selected file name, empty when nothing is selected.
  std::wstring file_name() const;

 protected:
  void on_command(WORD code) override;

 private:
  std::wstring folder_, pattern_;
  std::unique_ptr<Font> font_;
};

class TextBox : public Control {
 public:
  void create(Control* parent, const Rect& bounds, std::wstring_view text, bool centered);

 private:
  std::unique_ptr<Font> font_;
};

class CommandButton : public Control {
 public:
  void create(Control* parent, const Rect& bounds, std::wstring_view caption);
  void set_enabled(bool enabled) override;

 protected:
  void on_command(WORD code) override;

 private:
  std::unique_ptr<Font> font_;
};

// --- Runtime ---

// The title of message and input boxes (the program's name).
void set_app_title(std::wstring title);
const std::wstring& app_title();
// The folder of the program, without a final backslash.
std::wstring app_path();
int screen_dpi();
int to_pixels(double twips);
double to_twips(int pixels);

// Message box with an OK button only.
void msg_box(std::wstring_view text);
// Input box; nothing when cancelled.
std::optional<std::wstring> input_box(std::wstring_view prompt);
// Reports a runtime error and ends the program.
[[noreturn]] void runtime_error(std::wstring_view text);

// Runs the message loop until the last form is closed; the exit code.
int run();
// Seeds the generator from the clock.
void randomize(Rnd& rnd);

// --- Files in the ANSI code page ---
std::optional<std::string> read_file_bytes(const std::wstring& path);
bool write_file_bytes(const std::wstring& path, std::string_view bytes);
// Creates an empty file; false (with GetLastError) when it exists already.
bool create_new_file(const std::wstring& path);

}  // namespace forms
