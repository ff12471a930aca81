#pragma once
// Test seams: points in the code where a test holds a thread, to bring about an order
// of events that timing alone gives only now and then (a write between its change
// mark and its value while another thread flushes; a load that has not read a line
// yet). Passing a seam nobody holds costs one load. Seams are compiled in the builds
// that build the tests (KELVANE_TEST_SEAMS); elsewhere passing one does nothing and
// a hold holds nothing.

#include <atomic>

namespace rtl {

class TTestSeam {
public:
    explicit constexpr TTestSeam(const char* name) noexcept : m_name(name) {}
    TTestSeam(const TTestSeam&) = delete;
    TTestSeam& operator=(const TTestSeam&) = delete;

    // Called by the code at the seam: waits while a test holds the seam for this
    // subject (or for any). The thread that holds the seam passes it.
    void Pass(const void* subject = nullptr) noexcept {
#ifdef KELVANE_TEST_SEAMS
        if (m_held.load(std::memory_order_acquire)) Wait(subject);
#else
        (void)subject;
#endif
    }
    const char* Name() const noexcept { return m_name; }

private:
    friend class TSeamHold;
    void Wait(const void* subject) noexcept;

    const char* m_name;
    std::atomic<bool> m_held{false};
    // Guarded by the seams' mutex (TestSeam.cpp).
    const void* m_subject = nullptr;
    const void* m_holder = nullptr;
    int m_arrived = 0;
};

// Holds a seam for the life of the object (or until Release): a thread that passes
// it with the given subject (any subject when null) waits there. One hold per seam
// at a time.
class TSeamHold {
public:
    explicit TSeamHold(TTestSeam& seam, const void* subject = nullptr);
    ~TSeamHold();
    TSeamHold(const TSeamHold&) = delete;
    TSeamHold& operator=(const TSeamHold&) = delete;

    // Waits until a thread waits at the seam; false when none has come within
    // `timeoutMs` (or the build has no seams).
    bool WaitForArrival(int timeoutMs = 30000);
    // Lets the waiting thread go on, and every later one pass.
    void Release();

private:
    TTestSeam& m_seam;
    bool m_released = false;
};

}  // namespace rtl
