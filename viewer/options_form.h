#pragma once
// The Options form: the viewer's settings edited in place in the screen cells, with insert and
// overwrite, field moves, and Left and Right leading to the neighbouring menus at the form's two
// ends. The values live only in the cells while the form is open and are handed back to the
// settings when it is left.

#include <stdint.h>

#include "common/form_field.h"
#include "common/toolkit.h"
#include "viewer/directory_list.h"
#include "viewer/menu_bar.h"
#include "viewer/viewer_context.h"

namespace ku::viewer {

// One field of the Options form: row, first and last column.
using OptionField = FormField;

class OptionsForm {
public:
    OptionsForm(Toolkit& ui, ViewerContext& context, MenuBar& menus, DirectoryList& list)
        : ui_(ui), context_(context), menus_(menus), list_(list) {}

    void OptionsMenu();

private:
    void DrawOptionsMenu();
    void ReadBackOptions();
    bool EditKey();
    void NextField(int8_t step);
    void LeaveOptions(uint8_t scan);
    const OptionField& Field() const;

    Toolkit& ui_;
    ViewerContext& context_;
    MenuBar& menus_;
    DirectoryList& list_;

    uint8_t CurrentField = 0;
    bool InsertMode = true;
    bool leaving_ = false;
    char date_on_open_ = '1';
    // Where the cursor goes when the form is drawn.
    uint8_t form_row_ = 3;
    uint8_t form_col_ = 23;
};

}  // namespace ku::viewer
