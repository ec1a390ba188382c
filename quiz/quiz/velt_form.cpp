/*
 * Runs the quiz window: builds the controls, wires their events and takes the player through a
 * round by clicks on the map. Start leads to start_round, which gets the first question from
 * next_question; a press on the map then goes to judge_answer, which scores it against place_ and
 * either asks again or ends the round. The list is read from disk for each question, so a changed
 * file or choice takes effect at the next one. map_ is enabled when a round starts and disabled
 * when it ends or fails, which keeps clicks from judge_answer outside a round.
 */
#include "quiz/quiz/velt_form.h"

#include <cmath>

#include "ansi_text.h"

namespace {

using forms::Rect;

const COLORREF kGrey = RGB(0x80, 0x80, 0x80);
const COLORREF kRed = RGB(0xFF, 0, 0);
const COLORREF kGreen = RGB(0, 0xFF, 0);
const COLORREF kWhite = RGB(0xFF, 0xFF, 0xFF);

// Stands in while base_name_ is empty: before a choice, or after OK took over an empty name.
const wchar_t kDefaultBase[] = L"VeltPL.txt";

const wchar_t kHelpText[] =
    L"Программа ВЕЛЬТ предназначена для проверки знания географической карты миры. Пользователю "
    L"предлагается отметить на карте различные географические объекты. \r\n\r\nСуществует возможность "
    L"создания своих баз с географическими объектами. Редактор баз находится в каталоге с программой. "
    L"(VELTCreator.exe)";

// Label11: caption and place (twips) of each button.
struct ButtonSpec {
  const wchar_t* caption;
  Rect bounds;
};
// The index is what on_button_click switches on, so the order must match its cases. 0 to 3 are
// created on the form, 4 and 5 in base_frame_ and 6 in help_frame_, with bounds relative to that
// parent.
const ButtonSpec kButtons[7] = {
    {L"Старт", {1230, 585, 1500, 300}},       {L"Справка", {2910, 585, 1500, 300}},
    {L"Выход", {4590, 585, 1500, 300}},       {L"Выбор базы", {6270, 585, 1800, 300}},
    {L"OK", {600, 2280, 900, 300}},           {L"Отмена", {1860, 2280, 1200, 300}},
    {L"ОК", {5820, 2760, 900, 300}},
};

const forms::FontSpec kButtonFont{L"Arial", 10, true};
const forms::FontSpec kTextFont{L"Arial", 10};
const forms::FontSpec kQuestionFont{L"Arial", 11, true};

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int round_half_even(double v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

void VeltForm::load() {
  create_controls();
  connect_events();
  const std::wstring folder = forms::app_path() + L"\\VLfiles\\";
  // The background's name ends with a blank; the file system drops it.
  form_.set_picture(forms::load_picture(folder + L"veltf.jpg "));
  base_files_.set_path(folder, L"*.txt*");
  map_.set_picture(forms::load_picture(folder + L"map.jpg"));
  logo_.set_picture(forms::load_picture(folder + L"vlico.gif"));
  form_.show();
}

void VeltForm::create_controls() {
  form_.create({L"Вельт", 9375, 6165, forms::BorderStyle::none, true, RGB(0xE0, 0xE0, 0xE0)});

  // Shape2 frames the window; Shape3..6 box the buttons; Shape7 the counts;
  // Shape8 the map. Line1 closes the caption bar, Line2..4 part the counts.
  const Rect shape_bounds[7] = {{45, 45, 9285, 6075},  {1170, 540, 1620, 390}, {2850, 540, 1620, 390},
                                {4530, 540, 1620, 390}, {6210, 540, 1920, 390}, {150, 5340, 9120, 480},
                                {150, 1290, 9120, 3990}};
  for (std::size_t i = 0; i < shapes_.size(); ++i) shapes_[i].create(&form_, shape_bounds[i], kGrey);
  const Rect line_bounds[4] = {{45, 420, 9285, 15}, {3150, 5340, 15, 480}, {6270, 5340, 15, 480},
                               {45, 5940, 9285, 15}};
  for (std::size_t i = 0; i < lines_.size(); ++i) lines_[i].create(&form_, line_bounds[i], kGrey, false);

  title_buttons_[0].create(&form_, {8670, 60, 270, 330}, L"_", {L"Arial", 12, true}, forms::Align::center);
  title_buttons_[1].create(&form_, {8970, 60, 270, 330}, L"x", {L"Arial", 12, true}, forms::Align::center);
  for (forms::Label& label : title_buttons_) label.set_fore_color(kGrey);

  logo_.create(&form_, 210, 510);
  mark_on_map_.create(&form_, {1230, 990, 2100, 300}, L"Отметить на карте", kTextFont);
  mark_on_map_.set_visible(false);
  question_.create(&form_, {3390, 975, 5850, 330}, L"Нажмите кнупку Старт для начала тренировки", kQuestionFont);

  right_legend_.create(&form_, {270, 5445, 2190, 300}, L"Верных ответов", kTextFont);
  right_count_.create(&form_, {2490, 5445, 600, 300}, L"0", kButtonFont);
  wrong_legend_.create(&form_, {3300, 5445, 2250, 300}, L"Неверных ответов", kTextFont);
  wrong_count_.create(&form_, {5610, 5445, 600, 300}, L"0", kButtonFont);
  left_legend_.create(&form_, {6420, 5445, 2100, 300}, L"осталось ответить", kTextFont);
  left_count_.create(&form_, {8580, 5445, 600, 300}, L"10", kButtonFont);

  map_frame_.create(&form_, {210, 1350, 9000, 3870}, L"", false, kWhite);
  map_.create(&map_frame_, 0, 0);
  // Stays off until start_round has a question, because judge_answer needs a valid place_ and
  // counts left_ down.
  map_.set_enabled(false);
  map_.set_mouse_pointer(IDC_CROSS);
  answer_.create(&map_, {0, 0, 0, 0}, kGreen);
  answer_.set_visible(false);

  for (int i = 0; i < 4; ++i)
    buttons_[i].create(&form_, kButtons[i].bounds, kButtons[i].caption, kButtonFont, forms::Align::center);

  base_frame_.create(&form_, {3000, 1800, 3375, 2760}, L"Выбор базы", true);
  base_files_.create(&base_frame_, {150, 330, 3075, 1830});
  for (int i = 4; i < 6; ++i)
    buttons_[i].create(&base_frame_, kButtons[i].bounds, kButtons[i].caption, kButtonFont, forms::Align::center);
  base_frame_.set_visible(false);

  help_frame_.create(&form_, {1200, 1500, 6975, 3240}, L"Справка", true);
  help_text_.create(&help_frame_, {180, 330, 6615, 2310}, kHelpText, kTextFont);
  version_.create(&help_frame_, {180, 2790, 2400, 300}, L"Версия 2.0", kTextFont);
  buttons_[6].create(&help_frame_, kButtons[6].bounds, kButtons[6].caption, kButtonFont, forms::Align::center);
  help_frame_.set_visible(false);
}

void VeltForm::connect_events() {
  for (int i = 0; i < 7; ++i) {
    buttons_[i].on_click = [this, i] { on_button_click(i); };
    buttons_[i].on_mouse_move = [this, i](const forms::MouseEvent&) {
      clear_button_underlines(2);
      buttons_[i].set_underline(true);
    };
  }
  base_frame_.on_mouse_move = [this](const forms::MouseEvent&) {
    buttons_[4].set_underline(false);
    buttons_[5].set_underline(false);
  };
  title_buttons_[0].on_click = [this] { form_.minimize(); };
  title_buttons_[1].on_click = [this] { form_.unload(); };
  // label refers to an element of the member array, so the handler can keep the reference after
  // the loop has ended.
  for (forms::Label& label : title_buttons_)
    label.on_mouse_move = [&label](const forms::MouseEvent&) { label.set_fore_color(kRed); };

  form_.on_mouse_down = [this](const forms::MouseEvent& e) {
    dragging_ = true;
    drag_x_ = round_half_even(e.x);
    drag_y_ = round_half_even(e.y);
  };
  form_.on_mouse_up = [this](const forms::MouseEvent&) { dragging_ = false; };
  form_.on_mouse_move = [this](const forms::MouseEvent& e) {
    // Positions are relative to the form, so the difference from the press point is the distance
    // to move: pressed at 200 and now at 250, a form at 1000 goes to 1050.
    if (dragging_) form_.move_to(form_.left() + e.x - drag_x_, form_.top() + e.y - drag_y_);
    clear_button_underlines(6);
    for (forms::Label& label : title_buttons_) label.set_fore_color(kGrey);
  };
  map_.on_mouse_down = [this](const forms::MouseEvent& e) { judge_answer(e.x, e.y); };
}

void VeltForm::clear_button_underlines(int last) {
  for (int i = 0; i <= last; ++i) buttons_[i].set_underline(false);
}

void VeltForm::on_button_click(int index) {
  // Every button forgets the records asked so far.
  asked_.clear();
  switch (index) {
    case 0: start_round(); break;
    case 1: help_frame_.set_visible(true); break;
    case 2: form_.unload(); break;
    case 3: base_frame_.set_visible(true); break;
    case 4:
      // The counts of a running round stay as they are; only the questions after the present one
      // come from the new list.
      base_name_ = base_files_.file_name();
      base_frame_.set_visible(false);
      break;
    case 5: base_frame_.set_visible(false); break;
    case 6: help_frame_.set_visible(false); break;
  }
}

std::wstring VeltForm::base_path() const {
  return forms::app_path() + L"\\VLfiles\\" + (base_name_.empty() ? kDefaultBase : base_name_);
}

void VeltForm::start_round() {
  // The first question is asked before the counts are reset, because next_question sets count_,
  // which round_length needs: 4 lines give a round of 4, 15 lines one of 10. If it fails, the old
  // counts stay on show.
  if (next_question() != Question::asked) {
    map_.set_enabled(false);
    return;
  }
  right_ = wrong_ = 0;
  left_ = quiz::round_length(count_);
  mark_on_map_.set_visible(true);
  map_.set_enabled(true);
  left_count_.set_text(std::to_wstring(left_));
  right_count_.set_text(L"0");
  wrong_count_.set_text(L"0");
}

// Reads the chosen list and asks one of its records not yet asked. A short
// list makes a short round: `left_` is the number of questions still to come.
VeltForm::Question VeltForm::next_question() {
  const std::wstring name = base_name_.empty() ? kDefaultBase : base_name_;
  std::optional<std::string> bytes = forms::read_file_bytes(base_path());
  if (!bytes) {
    forms::msg_box(L"Не удалось прочитать файл базы " + name);
    return Question::failed;
  }
  std::vector<std::string> lines = quiz::split_lines(*bytes);
  // Blank lines count as records too; when one is drawn, parsing fails and the message gives its
  // number.
  const int count = count_ = static_cast<int>(lines.size());
  if (count == 0) {
    forms::msg_box(L"База " + name + L" пуста: в ней нет ни одного места.");
    return Question::failed;
  }
  forms::randomize(rnd_);
  std::optional<int> record = quiz::pick_record(count, asked_, [this] { return rnd_.next(); });
  // No error, just the end of the list. If a list of 4 is chosen while a question waits with left_
  // at 8, that answer makes it 7, the four new questions bring it to 3, and the next pick ends up
  // here.
  if (!record) return Question::used_up;
  asked_.add(*record);
  // Records count from 1 and the vector from 0, so record 1 is lines[0].
  std::optional<quiz::PlaceRecord> place = quiz::parse_place_record(lines[*record - 1]);
  if (!place) {
    forms::msg_box(L"Ошибка в строке " + std::to_wstring(*record) + L" базы " + name);
    return Question::failed;
  }
  // Set only once the line has parsed, together with the question text, so a click is judged
  // against the place being asked for.
  place_ = place->rect;
  question_.set_text(quiz::question_text(classlib::AnsiToWide(place->name)));
  return Question::asked;
}

void VeltForm::judge_answer(double x, double y) {
  const bool right = quiz::is_hit(place_, x, y);
  answer_.move({double(place_.left), double(place_.top), double(place_.right - place_.left),
                double(place_.bottom - place_.top)});
  answer_.set_border_color(right ? kGreen : kRed);
  answer_.set_visible(true);
  if (right)
    right_count_.set_text(std::to_wstring(++right_));
  else
    wrong_count_.set_text(std::to_wstring(++wrong_));
  left_count_.set_text(std::to_wstring(--left_));
  // Sleep blocks the thread that handles messages, so the rectangle and the counts must be painted
  // before it, or the second would pass without showing them.
  form_.refresh();
  Sleep(1000);
  answer_.set_visible(false);
  // At 0 the round ends without another pick. Otherwise used_up falls through to end_round and
  // still gets a mark, while failed stops the round without one.
  if (left_ != 0) {
    Question next = next_question();
    if (next == Question::asked) return;
    if (next == Question::failed) {
      map_.set_enabled(false);
      return;
    }
  }
  end_round();
}

void VeltForm::end_round() {
  // The counts and asked_ are left as they are: the next Start clears asked_ and, once it has a
  // question, the counts.
  forms::msg_box(quiz::end_of_round_text(right_, wrong_));
  map_.set_enabled(false);
}
