// The commands a host thread sends to a Hangul process's automation worker
// and the replies it gets back. Pure values, copied between threads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace lumaro {

namespace cmd {
struct Status {};
struct ReadSelection {};
struct ReadParagraph {};
struct InsertAtCursor { std::string text; };
struct ReplaceSelection { std::string text; };
struct CreateTable {
  std::vector<std::vector<std::string>> cells;  // rows lists of cols texts
  uint32_t rows = 0;
  uint32_t cols = 0;
  double width_mm = 150.0;
  bool treat_as_char = false;
};
}  // namespace cmd

using HwpCommand = std::variant<cmd::Status, cmd::ReadSelection, cmd::ReadParagraph, cmd::InsertAtCursor,
                                cmd::ReplaceSelection, cmd::CreateTable>;

namespace reply {
struct StatusInfo {
  std::optional<int32_t> page_count;
  bool modified = false;
  bool empty = false;
  std::optional<std::string> path;
  std::optional<std::string> version;
  std::vector<std::string> warnings;
};
struct SelectionText {
  std::string text;
  std::string method;  // "scan", "saveblock" or empty
  bool selected = false;
};
struct ParagraphText {
  std::string text;
  int32_t list = 0;
  int32_t paragraph = 0;
  int32_t position = 0;
  bool restored = false;
};
struct Inserted {
  std::vector<std::string> notes;
  uint32_t characters = 0;
  uint32_t undo_steps = 0;
};
struct TableCreated {
  std::vector<std::string> notes;
  uint32_t rows = 0;
  uint32_t cols = 0;
  uint32_t filled = 0;
  uint32_t undo_steps = 0;
};
}  // namespace reply

using HwpReply = std::variant<reply::StatusInfo, reply::SelectionText, reply::ParagraphText, reply::Inserted,
                              reply::TableCreated>;

}  // namespace lumaro
