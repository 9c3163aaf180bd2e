#include "keysearch/case_tables.h"

#include <algorithm>

namespace keysearch {

CaseTables::CaseTables(std::string_view c, std::string_view word0, std::string_view word1,
                       WorkPool* pool, int max_classes, size_t min_class_text)
    : c_(c),
      w0_(word0),
      w1_(word1),
      pool_(pool),
      max_classes_(max_classes),
      min_class_text_(min_class_text) {
  for (LazyWindows* lazy : {&windows_, &short_windows_}) {
    const size_t letters = static_cast<size_t>(lazy->letters);
    lazy->useless =
        std::min(w0_.size(), w1_.size()) < letters || std::max(w0_.size(), w1_.size()) > c_.size();
  }
}

const WindowMatches* CaseTables::Get(LazyWindows& lazy) {
  if (lazy.useless) return nullptr;
  std::call_once(lazy.once, [&] {
    // Past 8 meetings per ciphertext letter (and a floor for short texts)
    // the per-length join is the cheaper road: the text is repetitive.
    lazy.table.emplace(c_, w0_, w1_, 8 * c_.size() + 4096, pool_, lazy.letters, lazy.stride);
    lazy.useless = !lazy.table->usable();
    lazy.found = lazy.table->usable();
  });
  return lazy.useless ? nullptr : &*lazy.table;
}

const WindowMatches* CaseTables::Windows() { return Get(windows_); }

const WindowMatches* CaseTables::ShortWindows() { return Get(short_windows_); }

const PlacementClasses* CaseTables::Classes() {
  // On short texts every search is cheap; grouping placements would cost
  // more than it saves.
  if (max_classes_ == 0 || c_.size() < min_class_text_) return nullptr;
  std::call_once(classes_once_, [this] { classes_.emplace(c_, w0_, w1_, max_classes_); });
  return classes_->usable() ? &*classes_ : nullptr;
}

}  // namespace keysearch
