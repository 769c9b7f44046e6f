// Scripts for the tests: written to a temporary file, read with LoadInfFile
// and made the current script; freed again after the test.
#pragma once

#include "inf_script.h"
#include "setup_state.h"
#include "win_temp_dir.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>

class ScriptTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (CurrentScript)
            FreeInfBuffer(CurrentScript);
        CurrentScript = NULL;
    }

    // Reads the text as the current script.
    InfScript load(const std::string& text)
    {
        if (CurrentScript)
            FreeInfBuffer(CurrentScript);
        CurrentScript = NULL;
        InfScript script = LoadInfFile(dir.write("appsetup.inf", text).c_str());
        EXPECT_NE(script, (InfScript)NULL);
        return script;
    }

    // The tokenised block up to and with its end mark NUL NUL 0x1A.
    static std::string block(InfScript script)
    {
        for (size_t i = 0;; ++i)
            if (script[i] == 0 && script[i + 1] == 0 && script[i + 2] == 0x1A)
                return std::string(script, i + 3);
    }

    // The value of a dotted name in the current script, "<none>" when missing.
    static std::string value(const char* name)
    {
        char out[260];
        return InfGetDottedValue(name, out, sizeof out) ? std::string(out) : "<none>";
    }

    // The lines of a section as the walk yields them.
    static std::string lines(const char* section)
    {
        std::string result;
        for (InfLine l = InfFindSection(NULL, section); l; l = InfNextLine(l))
            result += std::string(l) + "|";
        return result;
    }

    WinTempDir dir;
};
