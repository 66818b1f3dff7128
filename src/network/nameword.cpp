/*
 * Finds the digits of a word by index and length, since the view need not end in a terminator.
 */
#include "network/nameword.h"

namespace Masking {

bool NameWord::isNumber() const
{
    for (int i = 0; i < m_size; ++i) {
        if (m_text[i] < '0' || m_text[i] > '9')
            return false;
    }
    // An empty word is no number.
    return m_size > 0;
}

NameWord NameWord::withoutNumber() const
{
    int size = m_size;
    while (size > 1 && m_text[size - 1] >= '0' && m_text[size - 1] <= '9')
        --size;
    return NameWord(m_text, size);
}

} // namespace Masking
