#pragma once
// One thread that carries out the tasks given to it one at a time, in the order given, until it goes (it finishes
// the tasks given first). Kept for the whole run, its allocations stay in one arena of the heap, where the next task
// finds the memory the last one freed.

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

class THiloDeTareas {
public:
    THiloDeTareas() = default;
    ~THiloDeTareas()
    {
        {
            const std::lock_guard<std::mutex> g(FCerrojo);
            FFin = true;
        }
        FAviso.notify_one();
        if (FHilo.joinable())
            FHilo.join();
    }
    THiloDeTareas(const THiloDeTareas&) = delete;
    THiloDeTareas& operator=(const THiloDeTareas&) = delete;

    // The task's outcome (its exception included) in the future.
    std::future<void> Encolar(std::function<void()> Tarea)
    {
        std::packaged_task<void()> t(std::move(Tarea));
        std::future<void> r = t.get_future();
        {
            const std::lock_guard<std::mutex> g(FCerrojo);
            FCola.push_back(std::move(t));
            if (!FHilo.joinable())
                FHilo = std::thread([this] { Trabajar(); });
        }
        FAviso.notify_one();
        return r;
    }

private:
    void Trabajar()
    {
        for (;;) {
            std::packaged_task<void()> t;
            {
                std::unique_lock<std::mutex> g(FCerrojo);
                FAviso.wait(g, [this] { return FFin || !FCola.empty(); });
                if (FCola.empty())
                    return;
                t = std::move(FCola.front());
                FCola.pop_front();
            }
            t();
        }
    }

    std::mutex FCerrojo;
    std::condition_variable FAviso;
    std::deque<std::packaged_task<void()>> FCola;
    bool FFin = false;
    std::thread FHilo;
};
