#include "fuzz/keysearch_check.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "keysearch/cli/case_reader.h"
#include "keysearch/cli/driver.h"
#include "keysearch/solve/solver.h"
#include "keysearch/testing/brute_model.h"

namespace fuzzing {
namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "keysearch check failed: %s\n", what.c_str());
  std::abort();
}

bool Capitals(std::string_view s) {
  if (s.empty()) return false;
  for (char ch : s) {
    if (ch < 'A' || ch > 'Z') return false;
  }
  return true;
}

// One verdict block: WYNIK with a plaintext, impossible, or an ambiguity
// with two different plaintexts of the ciphertext's length.
void CheckVerdict(std::string_view block, size_t n) {
  if (block == "impossible\n") return;
  if (block.substr(0, 6) == "WYNIK ") {
    const std::string_view text = block.substr(6, block.size() - 7);
    if (block.back() != '\n' || text.size() != n || !Capitals(text)) Fail("bad WYNIK line");
    return;
  }
  if (block.substr(0, 10) != "ambiguous\n" || block.back() != '\n') Fail("bad verdict");
  const std::string_view pair = block.substr(10, block.size() - 11);
  const size_t space = pair.find(' ');
  if (space == std::string_view::npos) Fail("ambiguity without two plaintexts");
  const std::string_view a = pair.substr(0, space), b = pair.substr(space + 1);
  if (!Capitals(a) || !Capitals(b) || a.size() != n || b.size() != n || a == b) {
    Fail("bad ambiguity line");
  }
}

bool Tiny(const keysearch::CaseInput& in) {
  return in.c.size() <= 6 && in.K <= 3 && in.word[0].size() <= 3 && in.word[1].size() <= 3;
}

}  // namespace

void CheckKeysearch(const uint8_t* data, size_t size) {
  if (size > kMaxKeysearchInput) size = kMaxKeysearchInput;
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  std::vector<std::string> blocks;
  std::string diagnostic;
  keysearch::ByteSource source(input);
  const int status = keysearch::RunCases(
      source,
      [&](std::string_view s) {
        blocks.emplace_back(s);
        return true;
      },
      &diagnostic);

  // With KEY lines, on one thread and with every case and its key lengths
  // spread over three: the same output, diagnostic and status; and without
  // the KEY lines, the plain run's output.
  std::string keyed[2], keyed_diagnostic[2];
  for (int run = 0; run < 2; ++run) {
    keysearch::RunOptions options;
    options.show_key = true;
    options.jobs = run == 0 ? 1 : 3;
    options.inline_work = 0;
    keysearch::ByteSource again(input);
    const int got = keysearch::RunCases(
        again,
        [&](std::string_view s) {
          keyed[run] += s;
          return true;
        },
        &keyed_diagnostic[run], options);
    if (got != status) Fail("--key or threads change the exit status");
  }
  if (keyed[0] != keyed[1] || keyed_diagnostic[0] != keyed_diagnostic[1]) {
    Fail("threads change the output");
  }
  std::string joined, stripped;
  for (const std::string& b : blocks) joined += b;
  for (size_t pos = 0; pos < keyed[0].size();) {
    const size_t end = keyed[0].find('\n', pos) + 1;
    if (keyed[0].compare(pos, 4, "KEY ") != 0) stripped += keyed[0].substr(pos, end - pos);
    pos = end;
  }
  if (stripped != joined) Fail("--key changes more than the KEY lines");

  // Read the cases again on their own, to line them up with the verdicts.
  keysearch::ByteSource again(input);
  keysearch::CaseReader reader(again, false);
  std::vector<keysearch::CaseInput> cases;
  keysearch::CaseInput in;
  std::string error;
  keysearch::ReadStatus read;
  while ((read = reader.Next(&in, &error)) == keysearch::ReadStatus::kCase) cases.push_back(in);
  if (status != (read == keysearch::ReadStatus::kEnd ? 0 : 1)) Fail("wrong exit status");
  if (status == 0 && !diagnostic.empty()) Fail("diagnostic on success");
  if (status == 1) {
    const std::string want = "case " + std::to_string(cases.size() + 1) + ": ";
    if (diagnostic.find(want) == std::string::npos || diagnostic.rfind("line ", 0) != 0)
      Fail("diagnostic does not name the bad case: " + diagnostic);
    if (diagnostic.find('\n') != std::string::npos) Fail("diagnostic is not one line");
  }

  // Going on past bad cases, by tokens and by lines: the threads change
  // nothing, and by tokens the run begins as the plain one does.
  for (bool lines : {false, true}) {
    std::string going[2], going_diagnostic[2];
    int going_status[2];
    for (int run = 0; run < 2; ++run) {
      keysearch::RunOptions options;
      options.lines = lines;
      options.keep_going = true;
      options.jobs = run == 0 ? 1 : 3;
      options.inline_work = run == 0 ? 200000 : 0;
      options.chunk_work = 1;
      keysearch::ByteSource source_again(input);
      going_status[run] = keysearch::RunCases(
          source_again,
          [&](std::string_view s) {
            going[run] += s;
            return true;
          },
          &going_diagnostic[run], options);
    }
    if (going[0] != going[1] || going_diagnostic[0] != going_diagnostic[1] ||
        going_status[0] != going_status[1]) {
      Fail("threads change the output of a run that goes on");
    }
    if (!lines && going[0].compare(0, joined.size(), joined) != 0) {
      Fail("going on changes the answers before the first bad case");
    }
    if (going_diagnostic[0].empty() != (going_status[0] == 0))
      Fail("status and diagnostics differ");
  }
  // Exactly the cases before the bad one are answered, each in full.
  if (blocks.size() != cases.size()) Fail("wrong number of verdicts");
  for (size_t i = 0; i < cases.size(); ++i) {
    CheckVerdict(blocks[i], cases[i].c.size());
    if (Tiny(cases[i]) && blocks[i] != keysearch::FormatVerdict(keysearch::ModelSolve(cases[i]))) {
      Fail("verdict differs from the model: " + blocks[i]);
    }
    // Short texts also through the roads that long ones take (placement
    // classes, gram windows, anchors, joins), against the plain ordered
    // pair scan at every length.
    if (cases[i].c.size() <= 150) {
      keysearch::SearchMode plain, grams;
      plain.plain_scan = true;
      grams.min_class_text = 0;
      grams.window_meetings = false;
      const std::string want = keysearch::FormatVerdict(keysearch::Solve(cases[i], nullptr, plain));
      if (blocks[i] != want) Fail("verdict differs from the plain scan: " + blocks[i]);
      if (keysearch::FormatVerdict(keysearch::Solve(cases[i], nullptr, grams)) != want) {
        Fail("the gram windows change the verdict: " + want);
      }
    }
  }
}

}  // namespace fuzzing
