/*
 * Loads a numbered text from the language driver into the caller's buffer or one shared buffer.
 */
#include "texts.h"

#include "setup_state.h"

char* LoadText(UINT id, char* buffer)
{
    static char shared[TEXT_MAX_LENGTH + 1];
    if (!buffer)
        buffer = shared;
    buffer[0] = 0;
    // A result of zero or less, such as for an id the driver lacks, leaves an empty text.
    if (LoadStringA(LanguageDriver, id, buffer, TEXT_MAX_LENGTH + 1) <= 0)
        buffer[0] = 0;
    return buffer;
}
