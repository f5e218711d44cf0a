#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Runs a number of workers side by side for the searches (solve and strength), with a report
// from the calling thread while they run and a flag that ends them.
class Workers
{
public:
    // `cancel` is the caller's flag (Ctrl-C, say), read through cancelled().
    explicit Workers(const std::atomic<bool> *cancel = nullptr) : m_cancel(cancel) {}
    Workers(const Workers &) = delete;
    Workers &operator=(const Workers &) = delete;

    // Runs work(0) to work(count - 1) and returns when all have returned. With a report, every
    // worker has a thread of its own and the calling thread calls report() every 200 ms and
    // whenever a worker calls wake(), never once all have ended; report() is called without
    // any lock held. Without one, the calling thread is worker 0.
    void run(int count, const std::function<void(int)> &work,
             const std::function<void()> &report = {})
    {
        m_running = count;
        std::vector<std::thread> pool;
        if (report) {
            for (int index = 0; index < count; ++index) {
                pool.emplace_back([this, &work, index] {
                    work(index);
                    std::lock_guard<std::mutex> lock(m_mutex);
                    --m_running;
                    m_changed.notify_all();
                });
            }
            std::unique_lock<std::mutex> lock(m_mutex);
            while (m_running > 0) {
                m_changed.wait_for(lock, std::chrono::milliseconds(200),
                                   [this] { return m_woken || m_running == 0; });
                m_woken = false;
                if (m_running == 0) {
                    break;
                }
                lock.unlock();
                report();
                lock.lock();
            }
        } else {
            for (int index = 1; index < count; ++index) {
                pool.emplace_back(work, index);
            }
            if (count > 0) {
                work(0);
            }
        }
        for (auto &thread : pool) {
            thread.join();
        }
    }

    // A worker has news: the report comes now rather than at the next 200 ms.
    void wake()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_woken = true;
        m_changed.notify_all();
    }

    // Ends the run: the workers look at stopped() and return once it is true.
    void stop() { m_stop.store(true); }
    bool stopped() const { return m_stop.load(); }

    bool cancelled() const { return m_cancel && m_cancel->load(); }

private:
    const std::atomic<bool> *m_cancel;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_running = 0; // guarded by m_mutex
    bool m_woken = false;
};
