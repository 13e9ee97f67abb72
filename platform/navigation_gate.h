#pragma once
// Which navigations the window lets happen: only the ones this program starts itself. The page is
// always loaded from a string (NavigateToString); a file dropped on the window, a link, a form or a
// script sending the page elsewhere would replace it with a document that is not ours.
//
// The rule: every NavigateToString of ours allows exactly one navigation, the next one the engine
// announces; every navigation announced without one of ours outstanding is cancelled. The address
// is not looked at: engines report a string-loaded document differently (about:blank, a data:
// address), and nothing but our own call can make an allowance. Before the first page nothing is
// loaded that could navigate, so our own navigation is the first one announced.
namespace darvia {

class NavigationGate {
 public:
  // We are about to ask the engine to load our page (called before the engine is asked, as the
  // engine may announce the navigation from within the call).
  void ownNavigationRequested() { ++outstanding_; }
  // The engine refused our request: it will announce nothing for it.
  void ownNavigationDropped() {
    if (outstanding_ > 0) --outstanding_;
  }
  // The engine announces a navigation: true to let it happen, false to cancel it.
  bool allow() {
    if (outstanding_ == 0) return false;
    --outstanding_;
    return true;
  }

 private:
  int outstanding_ = 0;
};

}  // namespace darvia
