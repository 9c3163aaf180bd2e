#include "keysearch/grams/gram_phases.h"

#include <algorithm>
#include <mutex>
#include <numeric>

namespace keysearch {

const GramWindow& WithPhases(const GramWindow& window) {
  std::call_once(*window.phases_once, [&] {
    const GramGroups& g = *window.groups;
    if (!g.strided()) return;
    const std::vector<int>& stride = g.Strides();
    // Under the window x = p0 + j0 + t and y = p1 + j1 + t, so p1 - p0 =
    // y - x - (j1 - j0), and y - x is the grams' first positions'
    // difference modulo the gcd of their strides.
    // Sized exactly: the phases live as long as the case's tables.
    window.phases.reserve(window.pairs.size());
    for (const auto& [id0, id1] : window.pairs) {
      const int r = *g.begin(id1) - *g.begin(id0) - window.diagonal;
      const int q0 = stride[id0], q1 = stride[id1];
      const int m = q0 == q1 ? q0 : std::gcd(q0, q1);
      window.phases.push_back({m == 0 ? r : (r % m + m) % m, m});
    }
    std::vector<GramWindow::PhaseClass>& classes = window.phase_classes;
    for (const GramWindow::Phase& phase : window.phases) {
      auto c = std::find_if(classes.begin(), classes.end(),
                            [&](const GramWindow::PhaseClass& k) { return k.m == phase.m; });
      if (c == classes.end()) c = classes.insert(classes.end(), {phase.m, {}});
      c->r.push_back(phase.r);
    }
    for (GramWindow::PhaseClass& c : classes) {
      std::sort(c.r.begin(), c.r.end());
      c.r.erase(std::unique(c.r.begin(), c.r.end()), c.r.end());
      c.r.shrink_to_fit();
    }
  });
  return window;
}

bool PhasesMeet(GramWindow::Phase a, const GramWindow& other) {
  for (const GramWindow::PhaseClass& c : other.phase_classes) {
    // Both hold where r_a = r_b modulo gcd(m_a, m_b), gcd(0, 0) = 0
    // asking for equality.
    const int g = std::gcd(a.m, c.m);
    if (g == c.m) {
      const int want = g == 0 ? a.r : (a.r % g + g) % g;
      if (std::binary_search(c.r.begin(), c.r.end(), want)) return true;
      continue;
    }
    for (const int r : c.r) {
      if ((r - a.r) % g == 0) return true;
    }
  }
  return false;
}

bool PhasesNarrow(const GramWindow& window, const std::vector<const GramWindow*>& others,
                  long most_tests, PhaseNarrowing* kept) {
  // A pair's test costs about a step per class of moduli of each other
  // window.
  const long pairs = static_cast<long>(window.pairs.size());
  if (window.identity || others.empty() || !window.groups->strided() ||
      static_cast<long>(others.size()) * pairs > most_tests) {
    return false;
  }
  long classes = 0;
  for (const GramWindow* other : others) {
    classes += static_cast<long>(WithPhases(*other).phase_classes.size());
  }
  if (WithPhases(window).phases.empty() || classes * pairs > most_tests) return false;
  kept->pairs.clear();
  kept->weight = 0;
  const GramGroups& g = *window.groups;
  for (size_t i = 0; i < window.pairs.size(); ++i) {
    bool meets = true;
    for (const GramWindow* other : others) {
      if (other->phases.empty() || other->groups != window.groups) continue;
      if (!PhasesMeet(window.phases[i], *other)) {
        meets = false;
        break;
      }
    }
    if (!meets) continue;
    const auto [id0, id1] = window.pairs[i];
    kept->pairs.push_back(window.pairs[i]);
    kept->weight += static_cast<long>(g.count(id0)) * g.count(id1);
  }
  return kept->pairs.size() < window.pairs.size();
}

}  // namespace keysearch
