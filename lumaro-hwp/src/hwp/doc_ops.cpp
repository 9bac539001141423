#include "hwp/doc_ops.h"

#include "base/overloaded.h"
#include "base/utf8.h"
#include "hwp/doc_text.h"

namespace lumaro {
namespace {

struct Selection {
  bool selected = false;
  int32_t start_list = 0, start_para = 0, start_pos = 0;
  int32_t end_list = 0, end_para = 0, end_pos = 0;
};

int32_t int_out(const CallResult& r, size_t i) {
  return i < r.outs.size() ? as_int(r.outs[i]).value_or(0) : 0;
}

HwpResult<Selection> selection_positions(Automation& gate) {
  std::vector<Arg> outs(6, arg::OutInt{});
  auto r = gate.invoke(kRootObject, InvokeKind::Method, "GetSelectedPos", outs);
  if (!r) return std::move(r).error();
  Selection s;
  s.start_list = int_out(*r, 0);
  s.start_para = int_out(*r, 1);
  s.start_pos = int_out(*r, 2);
  s.end_list = int_out(*r, 3);
  s.end_para = int_out(*r, 4);
  s.end_pos = int_out(*r, 5);
  if (std::holds_alternative<val::Empty>(r->value)) {
    s.selected = s.start_list != s.end_list || s.start_para != s.end_para || s.start_pos != s.end_pos;
  } else {
    s.selected = truthy(r->value);
  }
  return s;
}

struct InsertionObjects {
  ObjId action = 0, params = 0, insert = 0, set = 0;
};

HwpResult<InsertionObjects> insertion_objects(Automation& gate) {
  auto action = get_object(gate, kRootObject, "HAction");
  if (!action) return std::move(action).error();
  auto params = get_object(gate, kRootObject, "HParameterSet");
  if (!params) return std::move(params).error();
  auto insert = get_object(gate, *params, "HInsertText");
  if (!insert) return std::move(insert).error();
  auto set = get_object(gate, *insert, "HSet");
  if (!set) return std::move(set).error();
  return InsertionObjects{*action, *params, *insert, *set};
}

// `text` is already normalized.
HwpResult<bool> insert_text(Automation& gate, const InsertionObjects& o, const std::string& text) {
  auto defaults = gate.invoke(o.action, InvokeKind::Method, "GetDefault", {arg::Str{"InsertText"}, arg::Obj{o.set}});
  if (!defaults) return std::move(defaults).error();
  auto put = put_property(gate, o.insert, "Text", arg::Str{text});
  if (!put) return std::move(put).error();
  auto run = gate.invoke(o.action, InvokeKind::Method, "Execute", {arg::Str{"InsertText"}, arg::Obj{o.set}});
  if (!run) return std::move(run).error();
  if (!truthy(run->value)) {
    return hwp_error(HwpErrorKind::Hwp, "InsertText 동작이 거부됨(읽기 전용 문서, 대화상자 등)");
  }
  return true;
}

HwpResult<std::string> scan_reader(Automation& gate) {
  auto init = gate.invoke(kRootObject, InvokeKind::Method, "InitScan",
                          {arg::Int{kInitScanOption}, arg::Int{kInitScanRange}, arg::Int{0}, arg::Int{0}, arg::Int{0},
                           arg::Int{0}});
  if (!init) return std::move(init).error();
  if (!truthy(init->value)) return hwp_error(HwpErrorKind::Hwp, "InitScan 실패");
  std::vector<ScanStep> steps;
  size_t chars = 0;
  for (size_t i = 0; i < kMaxScanSteps; ++i) {
    auto step = gate.invoke(kRootObject, InvokeKind::Method, "GetText", {arg::OutStr{}});
    if (!step) {
      WithoutDeadline cleanup(gate);
      (void)gate.invoke(kRootObject, InvokeKind::Method, "ReleaseScan", {});
      return std::move(step).error();
    }
    ScanStep s;
    s.state = as_int(step->value).value_or(0);
    if (!step->outs.empty()) {
      if (auto* piece = std::get_if<val::Str>(&step->outs[0])) s.piece = std::move(piece->v);
    }
    chars += char_count(s.piece);
    const bool end = s.state < 2;
    steps.push_back(std::move(s));
    if (chars >= kScanStopChars || end) break;
  }
  // The saveblock fallback that may follow is not clean-up: it runs under
  // the deadline again, or a dialog on the release would let it run unbounded.
  HwpResult<CallResult> release = [&] {
    WithoutDeadline cleanup(gate);
    return gate.invoke(kRootObject, InvokeKind::Method, "ReleaseScan", {});
  }();
  if (!release) return std::move(release).error();
  return assemble_scan(steps);
}

HwpResult<std::string> saveblock_reader(Automation& gate) {
  std::optional<HwpError> remembered;
  for (const char* option : {"saveblock:true", "saveblock"}) {
    auto r = gate.invoke(kRootObject, InvokeKind::Method, "GetTextFile", {arg::Str{"TEXT"}, arg::Str{option}});
    if (!r) {
      remembered = std::move(r).error();
      continue;
    }
    if (auto* text = std::get_if<val::Str>(&r->value); text && !text->v.empty()) return lf_line_ends(text->v);
  }
  if (remembered) return std::move(*remembered);
  return std::string();
}

struct ReadText {
  std::string text;
  std::string method;
};

HwpResult<ReadText> read_selection_text(Automation& gate) {
  auto sel = selection_positions(gate);
  if (!sel) return std::move(sel).error();
  auto scanned = scan_reader(gate);
  if (scanned && !is_blank(*scanned)) {
    if (sel->start_list != sel->end_list || scan_fits_selection(*scanned, sel->start_para, sel->end_para)) {
      return ReadText{std::move(*scanned), "scan"};
    }
  }
  auto saved = saveblock_reader(gate);
  if (!saved) return std::move(saved).error();
  return ReadText{std::move(*saved), "saveblock"};
}

HwpResult<HwpReply> status(Automation& gate) {
  reply::StatusInfo info;
  for (const char* name : {"Path", "PageCount", "IsModified", "IsEmpty", "Version"}) {
    auto r = gate.invoke(kRootObject, InvokeKind::Get, name, {});
    if (!r) {
      const HwpErrorKind k = r.error().kind;
      if (k == HwpErrorKind::Busy || k == HwpErrorKind::Timeout || k == HwpErrorKind::Disconnected) {
        return std::move(r).error();
      }
      info.warnings.push_back(std::string(name) + ": " + display_error(r.error()));
      continue;
    }
    const Value& v = r->value;
    const std::string_view field = name;
    const val::Str* s = std::get_if<val::Str>(&v);
    if (field == "Path") {
      if (s && !s->v.empty()) info.path = s->v;
    } else if (field == "PageCount") {
      info.page_count = as_int(v);
    } else if (field == "IsModified") {
      info.modified = truthy(v);
    } else if (field == "IsEmpty") {
      info.empty = truthy(v);
    } else if (s) {
      info.version = s->v;
    }
  }
  return HwpReply{std::move(info)};
}

HwpResult<HwpReply> read_selection(Automation& gate) {
  auto sel = selection_positions(gate);
  if (!sel) return std::move(sel).error();
  if (!sel->selected) return HwpReply{reply::SelectionText{}};
  auto read = read_selection_text(gate);
  if (!read) return std::move(read).error();
  return HwpReply{reply::SelectionText{std::move(read->text), std::move(read->method), true}};
}

HwpResult<HwpReply> read_paragraph(Automation& gate) {
  auto sel = selection_positions(gate);
  if (!sel) return std::move(sel).error();
  if (sel->selected) return hwp_error(HwpErrorKind::Unsupported, "선택 영역이 있음. 선택 영역 읽기를 사용");
  std::vector<Arg> outs(3, arg::OutInt{});
  auto pos = gate.invoke(kRootObject, InvokeKind::Method, "GetPos", outs);
  if (!pos) return std::move(pos).error();
  reply::ParagraphText out;
  out.list = int_out(*pos, 0);
  out.paragraph = int_out(*pos, 1);
  out.position = int_out(*pos, 2);
  auto action = get_object(gate, kRootObject, "HAction");
  if (!action) return std::move(action).error();

  std::optional<HwpError> remembered;
  std::string text;
  if (auto begin = run_action(gate, *action, "MoveParaBegin"); !begin) {
    remembered = std::move(begin).error();
  } else if (auto end = run_action(gate, *action, "MoveSelParaEnd"); !end) {
    remembered = std::move(end).error();
  } else if (auto read = read_selection_text(gate); !read) {
    remembered = std::move(read).error();
  } else {
    text = std::move(read->text);
  }
  WithoutDeadline cleanup(gate);
  const bool cancelled = run_action(gate, *action, "Cancel").ok();
  auto set = gate.invoke(kRootObject, InvokeKind::Method, "SetPos",
                         {arg::Int{out.list}, arg::Int{out.paragraph}, arg::Int{out.position}});
  if (remembered) return std::move(*remembered);
  out.restored = cancelled && set && truthy(set->value);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  out.text = std::move(text);
  return HwpReply{std::move(out)};
}

HwpResult<HwpReply> insert(Automation& gate, const std::string& text, bool replace) {
  auto checked = normalize_insert_text(text);
  if (!checked) return std::move(checked).error();
  if (replace) {
    auto sel = selection_positions(gate);
    if (!sel) return std::move(sel).error();
    if (!sel->selected) return hwp_error(HwpErrorKind::NoSelection, "선택 영역이 없음");
  }
  auto objects = insertion_objects(gate);
  if (!objects) return std::move(objects).error();
  auto done = insert_text(gate, *objects, *checked);
  if (!done) return std::move(done).error();
  return HwpReply{reply::Inserted{{}, static_cast<uint32_t>(char_count(*checked)), 1}};
}

HwpResult<HwpReply> create_table(Automation& gate, const cmd::CreateTable& t) {
  auto action = get_object(gate, kRootObject, "HAction");
  if (!action) return std::move(action).error();
  auto params = get_object(gate, kRootObject, "HParameterSet");
  if (!params) return std::move(params).error();
  auto table = get_object(gate, *params, "HTableCreation");
  if (!table) return std::move(table).error();
  auto set = get_object(gate, *table, "HSet");
  if (!set) return std::move(set).error();
  const auto widths = column_widths(t.cols, t.width_mm);
  int32_t sum = 0;
  for (int32_t w : widths) sum += w;

  auto fail = [](auto&& r) -> HwpError { return std::move(r).error(); };
  if (auto r = gate.invoke(*action, InvokeKind::Method, "GetDefault", {arg::Str{"TableCreate"}, arg::Obj{*set}}); !r)
    return fail(r);
  const std::pair<const char*, int32_t> sizes[] = {{"Rows", static_cast<int32_t>(t.rows)},
                                                   {"Cols", static_cast<int32_t>(t.cols)},
                                                   {"WidthType", 2},
                                                   {"HeightType", 0},
                                                   {"WidthValue", sum}};
  for (const auto& [name, value] : sizes) {
    if (auto r = put_property(gate, *table, name, arg::Int{value}); !r) return fail(r);
  }
  if (auto r = gate.invoke(*table, InvokeKind::Method, "CreateItemArray",
                           {arg::Str{"ColWidth"}, arg::Int{static_cast<int32_t>(t.cols)}});
      !r)
    return fail(r);
  auto col_width = get_object(gate, *table, "ColWidth");
  if (!col_width) return std::move(col_width).error();
  for (size_t i = 0; i < widths.size(); ++i) {
    if (auto r = gate.invoke(*col_width, InvokeKind::Method, "SetItem",
                             {arg::Int{static_cast<int32_t>(i)}, arg::Int{widths[i]}});
        !r)
      return fail(r);
  }
  auto props = get_object(gate, *table, "TableProperties");
  if (!props) return std::move(props).error();
  if (auto r = put_property(gate, *props, "TreatAsChar", arg::Bool{t.treat_as_char}); !r) return fail(r);
  auto created = gate.invoke(*action, InvokeKind::Method, "Execute", {arg::Str{"TableCreate"}, arg::Obj{*set}});
  if (!created) return std::move(created).error();
  if (!truthy(created->value)) return hwp_error(HwpErrorKind::Hwp, "TableCreate 동작이 거부됨");

  // From here on the caret is in the new table: whatever stops the filling,
  // the caret leaves the table before the command ends, or the next answer
  // would land in one of its cells.
  reply::TableCreated out{{}, t.rows, t.cols, 0, 1};
  const uint64_t total = uint64_t{t.rows} * t.cols;
  auto fill = [&]() -> HwpResult<void> {
    auto objects = insertion_objects(gate);
    if (!objects) return std::move(objects).error();
    uint64_t index = 0;
    for (const auto& row : t.cells) {
      for (const auto& cell : row) {
        if (!cell.empty()) {
          if (auto text = normalize_insert_text(cell)) {
            auto done = insert_text(gate, *objects, *text);
            if (!done) return std::move(done).error();
            ++out.filled;
            ++out.undo_steps;
          }
        }
        ++index;
        if (index < total) {
          auto moved = run_action(gate, *action, "TableRightCell");
          if (!moved) return std::move(moved).error();
        }
      }
    }
    return {};
  };
  const HwpResult<void> filled = fill();
  HwpResult<bool> closed = [&] {
    WithoutDeadline cleanup(gate);
    return run_action(gate, *action, "CloseEx");
  }();
  if (!filled) {
    HwpError stopped = filled.error();
    stopped.message = "표는 만들어졌으나 칸 채우기 중단(" + std::to_string(out.filled) + "/" +
                      std::to_string(total) + "칸): " + stopped.message;
    return stopped;
  }
  if (!closed) {
    out.notes.push_back("CloseEx 실패: " + display_error(closed.error()));
  } else if (!*closed) {
    out.notes.push_back("CloseEx 가 false 를 돌려줌(캐럿이 표 안에 남았을 수 있음)");
  }
  return HwpReply{std::move(out)};
}

}  // namespace

HwpResult<HwpReply> run_command(Automation& gate, const HwpCommand& command) {
  return std::visit(Overloaded{
                        [&](const cmd::Status&) { return status(gate); },
                        [&](const cmd::ReadSelection&) { return read_selection(gate); },
                        [&](const cmd::ReadParagraph&) { return read_paragraph(gate); },
                        [&](const cmd::InsertAtCursor& c) { return insert(gate, c.text, false); },
                        [&](const cmd::ReplaceSelection& c) { return insert(gate, c.text, true); },
                        [&](const cmd::CreateTable& c) { return create_table(gate, c); },
                    },
                    command);
}

}  // namespace lumaro
