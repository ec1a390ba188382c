// frmrgl: the place-list editor's only form. A rectangle drawn over the map
// and a name become one record appended to the chosen place list.
#pragma once

#include <string>

#include "platform/forms/forms.h"

class RglForm {
 public:
  void load();

 private:
  void create_controls();
  void connect_events();
  void stretch_band(double x, double y);
  void create_base();
  void add_place();
  std::wstring data_folder() const;

  forms::Form form_;
  forms::Label step1_, step2_, step3_, warning_;  // Label1 ... Label4
  forms::Frame map_frame_;                        // Frame1
  forms::PictureBox map_;                         // Picture1
  forms::Shape band_;                             // Shape1
  forms::TextBox name_;                           // Text1
  forms::FileList bases_;                         // File1
  forms::CommandButton add_;                      // Command2
  forms::CommandButton create_;                   // Command1

  bool drawing_ = false;
  double anchor_x_ = 0;  // where the band began
  int anchor_y_ = 0;
};
