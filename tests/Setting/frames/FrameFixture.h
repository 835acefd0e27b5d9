#pragma once

#include "Setting/frames/FrameSettingsDataSource.h"
#include "tests/support/ModuleFixture.h"

#include <memory>

// The data-source settings frame over a module on an SQLite file, made at the first Frame() so a
// test can set the records up before; it goes before the module does.
class FrameOnSqlite : public ModuleOnSqlite
{
protected:
    void TearDown() override
    {
        m_frame.reset();
        ModuleOnSqlite::TearDown();
    }
    TFrameSettingsDataSource &Frame()
    {
        if (!m_frame)
            m_frame = std::make_unique<TFrameSettingsDataSource>(*m_module);
        return *m_frame;
    }

    std::unique_ptr<TFrameSettingsDataSource> m_frame;
};
