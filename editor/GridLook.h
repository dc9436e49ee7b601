// The look every grid of the editor's pages starts from, and locking a whole grid for a view-only user.
#pragma once

namespace ui {
class CSpreadSheet;
}

namespace editor {

void StandardGridLook(ui::CSpreadSheet& grid);
void LockWholeGrid(ui::CSpreadSheet& grid);

}  // namespace editor
