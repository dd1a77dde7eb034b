#include "config_document.h"

#include "mapping.h"
#include "platform/core/texts.h"

void ConfigDocument::UpdateAreaLimits()
{
    m_nInputAreaLimit = plat::NumberOfText(m_live.fieldbus.inputBytes);
    m_nOutputAreaLimit = plat::NumberOfText(m_live.fieldbus.outputBytes);
}

bool ConfigDocument::RecalculateMappedAddresses(bool* changed)
{
    const MappingResult r = ::RecalculateMappedAddresses(m_live.config, m_nInputAreaLimit, m_nOutputAreaLimit);
    // New addresses are a change of the configuration: closing must offer to save them.
    if (r.changed)
        m_bModified = true;
    if (changed)
        *changed = r.changed;
    return r.fits;
}

void ConfigDocument::UpdateAllViews()
{
    if (m_viewUpdate)
        m_viewUpdate();
}
