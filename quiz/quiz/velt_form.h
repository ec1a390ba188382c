// frmvelt: the map quiz's only form. A borderless window whose caption bar,
// buttons and frames are drawn with labels, shapes and lines; it is moved by
// dragging its background.
#pragma once

#include <array>
#include <string>

#include "platform/forms/forms.h"
#include "quiz/core/quiz_round.h"

class VeltForm {
 public:
  void load();

 private:
  enum class Question { asked, used_up, failed };

  void create_controls();
  void connect_events();
  void on_button_click(int index);
  void start_round();
  Question next_question();
  void judge_answer(double x, double y);
  void end_round();
  void clear_button_underlines(int last);
  std::wstring base_path() const;

  forms::Form form_;
  // The drawn window frame, button boxes and separators.
  std::array<forms::Shape, 7> shapes_;  // Shape2 ... Shape8
  std::array<forms::Shape, 4> lines_;   // Line1 ... Line4
  forms::PictureBox logo_;              // Image2
  std::array<forms::Label, 2> title_buttons_;  // Label1: "_" and "x"
  forms::Label question_;                      // Label3
  forms::Label mark_on_map_;                   // Label10
  forms::Label right_legend_, wrong_legend_, left_legend_;  // Label2, Label4, Label7
  forms::Label right_count_, wrong_count_, left_count_;     // Label5, Label6, Label8
  forms::Frame map_frame_;                                   // Frame1
  forms::PictureBox map_;                                    // Image1
  forms::Shape answer_;                                      // Shape1
  forms::Frame base_frame_;                                  // Frame2
  forms::FileList base_files_;                               // File1
  forms::Frame help_frame_;                                  // Frame3
  forms::Label help_text_, version_;                         // Label9, Label12
  std::array<forms::Label, 7> buttons_;                      // Label11(0) ... Label11(6)

  quiz::AskedRecords asked_;
  std::wstring base_name_;  // empty: the default list
  quiz::PlaceRect place_;
  int count_ = 0;  // records in the list last read
  int right_ = 0, wrong_ = 0, left_ = 0;
  bool dragging_ = false;
  double drag_x_ = 0, drag_y_ = 0;
  forms::Rnd rnd_;
};
