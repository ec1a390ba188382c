/*
 * Lets the user drag a rectangle on the map, name it and append it as a record to a chosen list
 * file. The map's mouse events set the anchor and stretch band_, whose bounds are the rectangle
 * that add_place reads later. The add button is enabled by a click on the file list, so drawing
 * and naming come before choosing the file. create_base makes an empty list file and refreshes the
 * list.
 */
#include "quiz/editor/rgl_form.h"

#include <cmath>

#include "ansi_text.h"
#include "quiz/core/place_list.h"
#include "quiz/core/rubber_band.h"

namespace {

const forms::FontSpec kStepFont{L"Arial", 8};

}  // namespace

void RglForm::load() {
  create_controls();
  connect_events();
  map_.set_picture(forms::load_picture(data_folder() + L"map.jpg"));
  bases_.set_path(data_folder(), L"*.txt*");
  form_.show();
}

std::wstring RglForm::data_folder() const { return forms::app_path() + L"\\VLfiles\\"; }

void RglForm::create_controls() {
  form_.create({L"Редактор базы для Velt (Вельт)", 9315, 5400, forms::BorderStyle::fixed_single, false,
                RGB(0xE0, 0xE0, 0xE0)});
  step1_.create(&form_, {150, 45, 3150, 510}, L"1) создайте прямоугольное выделения на карте при помощи мыши",
                kStepFont);
  step2_.create(&form_, {3390, 45, 1860, 510}, L"2) введите название места", kStepFont);
  step3_.create(&form_, {5340, 45, 3810, 510},
                L"3) Выберите файл базы или создайте новый, куда будет добавлено созданное место", kStepFont);

  map_frame_.create(&form_, {150, 570, 9000, 3870}, L"", false, RGB(0xFF, 0xFF, 0xFF));
  map_.create(&map_frame_, -30, 0);
  band_.create(&map_, {0, 0, 0, 0}, RGB(0xFF, 0, 0));
  band_.set_visible(false);

  name_.create(&form_, {60, 4500, 1950, 330}, L"название", true);
  warning_.create(&form_, {2070, 4500, 2340, 480}, L"Внимание! В базе должно быть не менее 15 слов", kStepFont);
  warning_.set_fore_color(RGB(0xFF, 0, 0));
  bases_.create(&form_, {4470, 4500, 1800, 480});
  add_.create(&form_, {6330, 4500, 990, 390}, L"Добавить");
  add_.set_enabled(false);
  create_.create(&form_, {7380, 4500, 1860, 390}, L"Создать новую базу");
}

void RglForm::connect_events() {
  map_.on_mouse_down = [this](const forms::MouseEvent& e) {
    drawing_ = true;
    // A press starts from a band of no size, so a click without a drag leaves nothing that passes
    // the size test in bases_.on_click.
    band_.move({e.x, e.y, 0, 0});
    band_.set_visible(true);
    anchor_x_ = e.x;
    // anchor_y_ is an int, so Y is rounded here; in the default rounding mode a half goes to the
    // even number, 120.5 to 120.
    anchor_y_ = static_cast<int>(std::nearbyint(e.y));
  };
  map_.on_mouse_move = [this](const forms::MouseEvent& e) {
    if (drawing_) stretch_band(e.x, e.y);
  };
  map_.on_mouse_up = [this](const forms::MouseEvent&) { drawing_ = false; };
  bases_.on_click = [this] {
    const forms::Rect& band = band_.bounds();
    if (band.width > 0 && band.height > 0 && !name_.text().empty()) add_.set_enabled(true);
  };
  create_.on_click = [this] { create_base(); };
  add_.on_click = [this] { add_place(); };
}

void RglForm::stretch_band(double x, double y) {
  const forms::Rect& b = band_.bounds();
  // The present bounds go in because they come back unchanged while the pointer is level with the
  // anchor. From an anchor at 300, 300 a pointer at 200, 360 gives left 200, top 300, width 100
  // and height 60.
  quiz::Band band = quiz::stretch_band({b.left, b.top, b.width, b.height}, anchor_x_, anchor_y_, x, y);
  band_.move({band.left, band.top, band.width, band.height});
}

// A new base is an empty file; an existing one is never emptied.
void RglForm::create_base() {
  std::optional<std::wstring> name = forms::input_box(L"Введите имя файла");
  if (!name || name->empty()) return;
  if (!quiz::is_plain_base_name(*name)) {
    forms::msg_box(L"Недопустимое имя файла: " + *name);
    return;
  }
  const std::wstring file = *name + L".txt";
  if (!forms::create_new_file(data_folder() + file)) {
    // Read at once, before another call can replace the error code.
    DWORD error = GetLastError();
    forms::msg_box(error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS
                       ? L"База " + file + L" уже существует."
                       : L"Не удалось создать файл " + file);
    return;
  }
  bases_.refresh();
}

void RglForm::add_place() {
  const std::wstring file = bases_.file_name();
  if (file.empty()) {
    forms::msg_box(L"Выберите файл базы.");
    return;
  }
  const forms::Rect& band = band_.bounds();
  // The size becomes the right and bottom edges: a band at 45, 120 of 300 by 90 is written as "
  // 45 120 345 210", followed by the name in ANSI bytes.
  std::optional<std::string> record =
      quiz::format_place_record(band.left, band.top, band.width, band.height, classlib::WideToAnsi(name_.text()));
  if (!record) {
    forms::msg_box(L"Координаты прямоугольника не помещаются в четыре знака. Место не добавлено.");
    return;
  }
  const std::wstring path = data_folder() + file;
  std::optional<std::string> old_bytes = forms::read_file_bytes(path);
  // The order around || matters: after a failed read no write is tried, so a list that could not
  // be read is not replaced by the new record alone.
  if (!old_bytes || !forms::write_file_bytes(path, quiz::append_place_record(*old_bytes, *record))) {
    forms::msg_box(L"Не удалось записать файл базы " + file);
    return;
  }
  forms::msg_box(L"Добавлено");
}
