#include "tests/editor/editor_support.h"

#include "editor/editor.h"

namespace ku::test {

void EditorTest::SetUp() {
    MonitorTest::SetUp();
    pc_.programs().Register<editor::Editor>("EDITOR", editor::EditorLayout);
    pc_.AddProgramFile("C:\\BIN\\EDIT.EXE", "EDITOR");
}

std::optional<uint16_t> EditorTest::RunEdit(const std::string& tail) { return pc_.Run("C:\\BIN\\EDIT.EXE", tail); }

}  // namespace ku::test
