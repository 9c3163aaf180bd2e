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
  windows_useless_ = w0_.size() < static_cast<size_t>(kWindowLetters) ||
                     w1_.size() < static_cast<size_t>(kWindowLetters) ||
                     std::max(w0_.size(), w1_.size()) > c_.size();
}

const WindowMatches* CaseTables::Windows() {
  if (windows_useless_) return nullptr;
  std::call_once(windows_once_, [this] {
    // Past 8 meetings per ciphertext letter (and a floor for short texts)
    // the per-length join is the cheaper road: the text is repetitive.
    windows_.emplace(c_, w0_, w1_, 8 * c_.size() + 4096, pool_);
    if (!windows_->usable()) windows_useless_ = true;
    windows_found_ = windows_->usable();
  });
  return windows_useless_ ? nullptr : &*windows_;
}

const WindowMatches* CaseTables::ShortWindows() {
  if (short_useless_ || std::min(w0_.size(), w1_.size()) < size_t{kShortWindowLetters} ||
      std::max(w0_.size(), w1_.size()) > c_.size()) {
    return nullptr;
  }
  std::call_once(short_once_, [this] {
    short_windows_.emplace(c_, w0_, w1_, 8 * c_.size() + 4096, pool_, kShortWindowLetters);
    if (!short_windows_->usable()) short_useless_ = true;
  });
  return short_useless_ ? nullptr : &*short_windows_;
}

bool CaseTables::WindowsMayHelp() const { return !windows_useless_; }

const PlacementClasses* CaseTables::Classes() {
  // On short texts every search is cheap; grouping placements would cost
  // more than it saves.
  if (max_classes_ == 0 || c_.size() < min_class_text_) return nullptr;
  std::call_once(classes_once_, [this] { classes_.emplace(c_, w0_, w1_, max_classes_); });
  return classes_->usable() ? &*classes_ : nullptr;
}

}  // namespace keysearch
