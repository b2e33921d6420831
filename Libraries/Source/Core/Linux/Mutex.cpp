// Mutex on a recursive POSIX mutex, which like the original may be re-acquired by its owner.
#include "Core/Mutex.h"

#include <pthread.h>

struct Mutex::Cell
{
    pthread_mutex_t mutex;
};

Mutex::Mutex() : m_cell(new Cell)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_cell->mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

Mutex::~Mutex()
{
    Destroy();
}

void Mutex::Lock()
{
    pthread_mutex_lock(&m_cell->mutex);
}

void Mutex::Unlock()
{
    pthread_mutex_unlock(&m_cell->mutex);
}

void Mutex::Destroy()
{
    if (m_cell == nullptr)
    {
        return;
    }
    pthread_mutex_destroy(&m_cell->mutex);
    delete m_cell;
    m_cell = nullptr;
}
