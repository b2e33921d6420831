// Lock shared between the main thread and the computer opponent's thread. Recursive: the thread
// that holds it may lock it again (and then unlocks it as often).
#pragma once

class Mutex
{
public:
    Mutex();
    ~Mutex();

    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // Waits without a time-out.
    void Lock();
    void Unlock();

    // Frees the lock; nothing when it was already destroyed.
    void Destroy();

private:
    struct Cell;
    Cell* m_cell;
};
