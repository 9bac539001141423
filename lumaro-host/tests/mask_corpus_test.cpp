// The masker over the generated corpus (lumaro-host/tools/make_mask_corpus.py):
// no planted identifier may be left in what would be sent, every one comes
// back when the answer is restored, and ordinary prose keeps its numbers.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "mask/personal_mask.h"

#ifndef LUMARO_MASK_CORPUS_DIR
#error LUMARO_MASK_CORPUS_DIR must name the folder of the generated corpus
#endif

namespace lumaro {
namespace {

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

size_t char_count(std::string_view utf8) {
  size_t n = 0;
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
}

TEST(MaskCorpus, NoPlantedIdentifierIsLeftAndEveryOneComesBack) {
  std::istringstream lines(read_all(std::string(LUMARO_MASK_CORPUS_DIR) + "/documents.jsonl"));
  size_t documents = 0, planted = 0, masked = 0;
  std::map<std::string, size_t> per_kind;
  for (std::string line; std::getline(lines, line);) {
    const auto doc = nlohmann::json::parse(line);
    const std::string text = doc.at("text");
    // One conversation per document, as one panel would have.
    PersonalMasker masker;
    MaskCounts counts;
    const std::string sent = masker.mask(text, counts);
    for (const auto& p : doc.at("planted")) {
      const std::string value = p.at("value");
      ++planted;
      ++per_kind[p.at("kind")];
      EXPECT_EQ(sent.find(value), std::string::npos) << p.at("kind") << " " << value << " left in:\n" << sent;
    }
    masked += counts.total();
    EXPECT_EQ(restore_placeholders(masker, sent), text);
    ++documents;
  }
  EXPECT_EQ(documents, 1000u);
  // Nothing but the planted values is masked: the look-alikes around them stay.
  EXPECT_EQ(masked, planted);
  std::string kinds;
  for (const auto& [kind, n] : per_kind) kinds += " " + kind + " " + std::to_string(n);
  std::cout << "[ corpus ] " << documents << " documents, " << planted << " planted, " << masked << " masked;" << kinds
            << "\n";
}

TEST(MaskCorpus, OrdinaryProseKeepsItsNumbers) {
  const std::string prose = read_all(std::string(LUMARO_MASK_CORPUS_DIR) + "/prose.txt");
  ASSERT_GT(prose.size(), 100000u);
  const auto found = find_personal(prose);
  for (const PersonalMatch& m : found) {
    ADD_FAILURE() << "masked in prose: " << prose.substr(m.begin > 20 ? m.begin - 20 : 0, m.end - m.begin + 40);
  }
  const size_t chars = char_count(prose);
  std::cout << "[ prose  ] " << chars << " characters, " << found.size() << " false masks ("
            << static_cast<double>(found.size()) * 100000.0 / static_cast<double>(chars) << " per 100,000 characters)\n";
}

}  // namespace
}  // namespace lumaro
