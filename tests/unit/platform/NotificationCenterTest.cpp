/*
 * Covers NotificationCenter delivery: how observers are chosen by name and sender, the order in
 * which they are called, and removal while a post is under way. It also tests
 * NotificationSubscriptions, which ends its observers when it goes out of scope.
 */
#include <gtest/gtest.h>

#include "Platform/NotificationCenter.h"

using platform::Notification;
using platform::NotificationCenter;

TEST(NotificationCenter, SenderFilterAndDeliveryOrder)
{
    NotificationCenter center;
    int sender = 0, other = 0;
    std::vector<std::string> seen;
    // A null sender matches posts from any sender. The &sender observer only sees posts whose
    // sender is that address.
    center.addObserver("n", nullptr, [&](const Notification&) { seen.push_back("any"); });
    center.addObserver("n", &sender, [&](const Notification& n) { seen.push_back("filtered:" + std::any_cast<std::string>(n.object)); });
    center.addObserver("m", nullptr, [&](const Notification&) { seen.push_back("other name"); });
    // The third argument reaches observers as n.object, which the filtered observer reads back
    // with std::any_cast.
    center.post("n", &sender, std::string("a"));
    center.post("n", &other, std::string("b"));
    EXPECT_EQ(seen, (std::vector<std::string> { "any", "filtered:a", "any" }));
}

TEST(NotificationCenter, ObserverRemovedDuringAPostIsNotCalled)
{
    NotificationCenter center;
    int laterCalls = 0;
    NotificationCenter::ObserverId later = 0;
    // later is captured by reference, so this lambda removes whatever id it holds at post time,
    // which is the second observer. That observer never runs, not even during the first post.
    center.addObserver("n", nullptr, [&](const Notification&) { center.removeObserver(later); });
    later = center.addObserver("n", nullptr, [&](const Notification&) { ++laterCalls; });
    center.post("n");
    center.post("n");
    EXPECT_EQ(laterCalls, 0);
}

TEST(NotificationCenter, SubscriptionsEndWithTheirHolder)
{
    NotificationCenter center;
    int calls = 0;
    {
        // Leaving this block destroys the subscriptions, so the second post reaches no observer
        // and calls stays 1.
        platform::NotificationSubscriptions subscriptions;
        subscriptions.add("n", nullptr, [&](const Notification&) { ++calls; }, center);
        center.post("n");
    }
    center.post("n");
    EXPECT_EQ(calls, 1);
}
