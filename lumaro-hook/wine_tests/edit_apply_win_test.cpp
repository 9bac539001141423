// Reading context from, and applying answers to, real edit controls: a
// window of this program holds a small edit, a large rich edit and an even
// larger hidden edit, as applications mix them.
#include <windows.h>
#include <richedit.h>
#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "apply/answer_text.h"
#include "apply/edit_context_win.h"
#include "base/text_win.h"
#include "ipc/window_handle_win.h"

namespace lumaro::hook {
namespace {

std::wstring text_of(HWND edit) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
  return text;
}

// A frame with controls; destroyed with the test.
class EditFrame {
 public:
  EditFrame() {
    frame_ = CreateWindowExW(0, L"STATIC", L"frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                             nullptr, nullptr, nullptr);
  }
  ~EditFrame() { DestroyWindow(frame_); }
  HWND frame() const { return frame_; }
  HWND add(const wchar_t* cls, int width, int height, bool visible = true) {
    const DWORD style = WS_CHILD | ES_MULTILINE | ES_AUTOVSCROLL | (visible ? WS_VISIBLE : 0);
    return CreateWindowExW(0, cls, L"", style, 0, 0, width, height, frame_, nullptr, nullptr, nullptr);
  }

 private:
  HWND frame_ = nullptr;
};

TEST(EditApply, LargestVisibleEditWinsAndRichEditSelectionIsCut) {
  ASSERT_TRUE(LoadLibraryW(L"msftedit.dll"));
  EditFrame f;
  const HWND small = f.add(L"Edit", 100, 40);
  const HWND rich = f.add(MSFTEDIT_CLASS, 600, 400);
  f.add(L"EDIT", 790, 590, /*visible=*/false);
  ASSERT_TRUE(small && rich);
  EXPECT_EQ(find_edit(f.frame()), rich);

  // A selection of 40000 characters sends only the first 32768 of them.
  SendMessageW(rich, EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
  std::wstring long_text(40010, L'가');
  SetWindowTextW(rich, long_text.c_str());
  SendMessageW(rich, EM_SETSEL, 40005, 5);
  const EditContext c = read_context(f.frame());
  EXPECT_EQ(c.source, ContextSource::selection);
  EXPECT_EQ(c.edit, window_id(rich));
  EXPECT_EQ(c.selection_start, 5u);
  EXPECT_EQ(c.selection_end, 40005u);
  // Three bytes each: the byte limit cuts first, on a character boundary.
  const size_t sent = kContextBytes / 3;
  EXPECT_EQ(c.text.size(), sent * 3);
  EXPECT_EQ(to_wide(c.text), std::wstring(sent, L'가'));
  EXPECT_TRUE(c.cut);

  // The answer replaces only what was sent; the rest of the selection stays.
  EXPECT_EQ(apply_answer(f.frame(), c, "나"), ApplyOutcome::applied);
  EXPECT_EQ(text_of(rich), std::wstring(5, L'가') + L"나" + std::wstring(40010 - 5 - sent, L'가'));
}

TEST(EditApply, DocumentTooLongToSendKeepsItsUnsentRest) {
  ASSERT_TRUE(LoadLibraryW(L"msftedit.dll"));
  const struct {
    const wchar_t* cls;
    std::wstring text;
    size_t sent_units;  // of the text as the control gives it
  } cases[] = {
      // 10922 characters of three bytes go; 9078 stay.
      {L"Edit", std::wstring(20000, L'가'), kContextBytes / 3},
      // Lines of 40 characters and CR LF, 42 bytes: the cut falls inside
      // the number of line 781 ("078|0"), which is held back whole. The rich
      // edit holds one paragraph mark where its text has CR LF, so the
      // positions replaced are fewer than the units sent.
      {MSFTEDIT_CLASS, [] {
         std::wstring lines;
         for (int i = 0; i < 1000; ++i) {
           wchar_t line[64];
           swprintf(line, 64, L"line %04d of a document too long to send\r\n", i);
           lines += line;
         }
         return lines;
       }(), kContextBytes - 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(to_utf8(c.cls));
    EditFrame f;
    const HWND edit = f.add(c.cls, 600, 400);
    ASSERT_TRUE(edit);
    SendMessageW(edit, EM_EXLIMITTEXT, 0, 0x7FFFFFFE);  // a rich edit's is 32767 unless told
    SetWindowTextW(edit, c.text.c_str());
    ASSERT_EQ(text_of(edit), c.text);
    SendMessageW(edit, EM_SETSEL, 7, 7);  // the caret only

    const EditContext asked = read_context(f.frame());
    EXPECT_EQ(asked.source, ContextSource::whole_document);
    EXPECT_TRUE(asked.cut);
    EXPECT_EQ(to_wide(asked.text), c.text.substr(0, c.sent_units));
    EXPECT_EQ(apply_answer(f.frame(), asked, "나"), ApplyOutcome::applied);
    EXPECT_EQ(text_of(edit), L"나" + c.text.substr(c.sent_units));
  }

  // A document short enough to go whole is replaced whole; what was typed
  // after it since, which the answer was not made from, stays.
  EditFrame f;
  const HWND edit = f.add(L"Edit", 600, 400);
  SetWindowTextW(edit, L"짧은 글");
  const EditContext whole = read_context(f.frame());
  EXPECT_FALSE(whole.cut);
  SetWindowTextW(edit, L"짧은 글, 그 뒤에 쓴 것");
  EXPECT_EQ(apply_answer(f.frame(), whole, "나"), ApplyOutcome::applied);
  EXPECT_EQ(text_of(edit), L"나, 그 뒤에 쓴 것");
}

// Between the question and the apply the user typed on: the answer goes
// where the text it was made from stands now, or nowhere.
TEST(EditApply, EditsSinceTheQuestionMoveOrRefuseTheApply) {
  const std::wstring original = L"alpha line\r\nbeta line";
  const struct {
    const char* what;
    DWORD select_from, select_to;  // equal: nothing selected, the whole text goes
    DWORD edit_from, edit_to;      // replaced by `typed` after the question
    const wchar_t* typed;
    ApplyOutcome outcome;
    std::wstring after;
  } cases[] = {
      {"selection, typed at the top", 12, 21, 0, 0, L"INSERTED ", ApplyOutcome::applied,
       L"INSERTED alpha line\r\ngamma"},
      {"whole text, typed at the top", 3, 3, 0, 0, L"INSERTED ", ApplyOutcome::applied, L"INSERTED gamma"},
      {"selection, typed below it", 0, 5, 21, 21, L" more", ApplyOutcome::applied,
       L"gamma line\r\nbeta line more"},
      {"selection edited inside", 12, 21, 17, 21, L"LINE", ApplyOutcome::changed, L"alpha line\r\nbeta LINE"},
      {"selection, moved and now twice", 12, 21, 0, 0, L"beta line ", ApplyOutcome::changed,
       L"beta line alpha line\r\nbeta line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EditFrame f;
    const HWND edit = f.add(L"Edit", 600, 400);
    SetWindowTextW(edit, original.c_str());
    SendMessageW(edit, EM_SETSEL, c.select_from, c.select_to);
    const EditContext asked = read_context(f.frame());
    SendMessageW(edit, EM_SETSEL, c.edit_from, c.edit_to);
    SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(c.typed));
    EXPECT_EQ(apply_answer(f.frame(), asked, "gamma"), c.outcome);
    EXPECT_EQ(text_of(edit), c.after);
  }
}

TEST(EditApply, PlainEditWholeTextAndSelectionApplyAsOneUndoableEdit) {
  EditFrame f;
  const HWND edit = f.add(L"Edit", 600, 400);
  const std::wstring original = L"첫 줄\r\n둘째 줄\r\n셋째 줄";
  SetWindowTextW(edit, original.c_str());
  SendMessageW(edit, EM_EMPTYUNDOBUFFER, 0, 0);

  // Nothing selected: the whole document goes, and is replaced whole.
  SendMessageW(edit, EM_SETSEL, 3, 3);
  EditContext whole = read_context(f.frame());
  EXPECT_EQ(whole.source, ContextSource::whole_document);
  EXPECT_EQ(whole.text, "첫 줄\r\n둘째 줄\r\n셋째 줄");
  EXPECT_EQ(apply_answer(f.frame(), whole, "바꾼 글입니다.\n```\n새 첫 줄\n새 둘째 줄\n```\n"), ApplyOutcome::applied);
  EXPECT_EQ(text_of(edit), L"새 첫 줄\r\n새 둘째 줄");
  SendMessageW(edit, EM_UNDO, 0, 0);
  EXPECT_EQ(text_of(edit), original);

  // A selection: only it goes, and only it is replaced, at the positions it
  // had when the question was asked even if the caret moved since.
  SendMessageW(edit, EM_SETSEL, 9, 5);  // "둘째 줄", selected backwards
  const EditContext part = read_context(f.frame());
  EXPECT_EQ(part.source, ContextSource::selection);
  EXPECT_EQ(part.text, "둘째 줄");
  SendMessageW(edit, EM_SETSEL, 0, 0);
  EXPECT_EQ(apply_answer(f.frame(), part, "  두 번째 줄  "), ApplyOutcome::applied);
  EXPECT_EQ(text_of(edit), L"첫 줄\r\n두 번째 줄\r\n셋째 줄");
}

TEST(EditApply, MissingOrVanishedEditIsReported) {
  EditFrame f;
  const EditContext none = read_context(f.frame());
  EXPECT_EQ(none.source, ContextSource::none);
  EXPECT_TRUE(none.text.empty());
  EXPECT_EQ(apply_answer(f.frame(), none, "답"), ApplyOutcome::no_edit);

  const HWND edit = f.add(L"Edit", 300, 200);
  SetWindowTextW(edit, L"글");
  // Asked without an edit control, applied once one exists: looked up anew.
  EXPECT_EQ(apply_answer(f.frame(), none, "새 글"), ApplyOutcome::applied);
  EXPECT_EQ(text_of(edit), L"새 글");

  const EditContext asked = read_context(f.frame());
  DestroyWindow(edit);
  EXPECT_EQ(apply_answer(f.frame(), asked, "답"), ApplyOutcome::no_edit);
}

// An answer with a NUL from the stream ("\u0000") is applied whole: the
// control would take the text only up to it.
TEST(EditApply, TextAfterANulIsApplied) {
  EditFrame f;
  const HWND edit = f.add(L"Edit", 600, 400);
  SetWindowTextW(edit, L"글");
  const EditContext whole = read_context(f.frame());
  EXPECT_EQ(apply_answer(f.frame(), whole, std::string("앞\0뒤\n끝", 11)), ApplyOutcome::applied);
  EXPECT_EQ(text_of(edit), L"앞뒤\r\n끝");
}

}  // namespace
}  // namespace lumaro::hook
