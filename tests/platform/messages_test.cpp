/*
 * Tests RegisterWindowMessage ids and CMessageQueue delivery. Posts from another thread arrive in
 * order. DispatchPending handles only what was queued when it began, and PumpFor keeps pumping for
 * the whole duration, not just until the first message.
 */
#include "platform/messages.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace platform;

TEST(RegisterWindowMessage, SameNameSameIdDistinctNamesDistinctIds) {
  const unsigned a = RegisterWindowMessage("darnwick-test-a");
  const unsigned b = RegisterWindowMessage("darnwick-test-b");
  EXPECT_EQ(a, RegisterWindowMessage("darnwick-test-a"));
  EXPECT_NE(a, b);
  // Every registered id must be at least 0xC000, whatever name produced it.
  EXPECT_GE(a, 0xC000u);
  EXPECT_GE(b, 0xC000u);
}

TEST(MessageQueue, DeliversPostsFromOtherThreadsInOrder) {
  std::vector<WPARAM> got;
  CMessageQueue queue([&](const Message& m) { got.push_back(m.wParam); });
  std::thread poster([&] {
    for (WPARAM i = 0; i < 1000; ++i) queue.PostMessage(7, i, 0);
  });
  PumpUntil(queue, [&] { return got.size() == 1000; });
  poster.join();
  for (WPARAM i = 0; i < 1000; ++i) ASSERT_EQ(got[i], i);
}

TEST(MessageQueue, DispatchPendingTakesOnlyWhatIsPendingNow) {
  int handled = 0;
  CMessageQueue queue;
  queue.SetHandler([&](const Message&) {
    ++handled;
    // This re-post lands while dispatch is under way, so exactly one message must still be queued
    // afterwards: DispatchPending does not loop forever on a sender that never stops.
    queue.PostMessage(1, 0, 0);  // a sender that never stops
  });
  queue.PostMessage(1, 0, 0);
  queue.DispatchPending();
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(queue.PendingCount(), 1u);
}

TEST(MessageQueue, PumpForKeepsDeliveringUntilTheTimeHasPassed) {
  int handled = 0;
  CMessageQueue queue([&](const Message&) { ++handled; });
  std::thread poster([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    queue.PostMessage(1, 0, 0);
  });
  const auto start = std::chrono::steady_clock::now();
  // The post arrives about 50 ms in, yet the pump must keep going until the full 150 ms has
  // passed.
  PumpFor(queue, std::chrono::milliseconds(150));
  poster.join();
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
  EXPECT_EQ(handled, 1);
}
