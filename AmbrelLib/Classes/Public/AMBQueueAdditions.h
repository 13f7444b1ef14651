/*
 * Free function templates that treat a std::deque as a first-in first-out queue. Values are added
 * at the back and read or taken from the front, and reads from an empty queue return nullopt.
 */
#pragma once

#include <deque>
#include <optional>

/// First-in first-out helpers over a deque, mirroring the runtime's queue
/// vocabulary.
template<typename T>
void amb_enqueue(std::deque<T>& queue, T value)
{
    queue.push_back(std::move(value));
}

template<typename T>
std::optional<T> amb_queueHead(const std::deque<T>& queue)
{
    if (queue.empty())
        return std::nullopt;
    return queue.front();
}

template<typename T>
std::optional<T> amb_dequeue(std::deque<T>& queue)
{
    if (queue.empty())
        return std::nullopt;
    T head = std::move(queue.front());
    queue.pop_front();
    return head;
}

template<typename T>
std::optional<T> amb_pop(std::deque<T>& queue)
{
    // This takes from the front, the same as amb_dequeue, not from the back.
    return amb_dequeue(queue);
}
