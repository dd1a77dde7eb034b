// Halvex's open configuration, owned by the program's document: the live records the form view
// shows and edits, the PROFINET data-block table, and what describes the file (version, model
// flag, variant) and its state (changed, just loaded). The view and the dialogs work on it; it
// rebuilds its views when a dialog has changed it.
#pragma once

#include "halvex/config/chg_file.h"
#include "halvex/config/live_config.h"

#include <functional>

class ConfigDocument {
public:
    ConfigDocument() = default;
    // The views and dialogs hold on to the one they work on: it is never copied.
    ConfigDocument(const ConfigDocument&) = delete;
    ConfigDocument& operator=(const ConfigDocument&) = delete;

    // ---- The configuration ----
    LiveConfiguration& live() { return m_live; }
    const LiveConfiguration& live() const { return m_live; }
    CONFIG& config() { return m_live.config; }
    FIELDBUS& fieldbus() { return m_live.fieldbus; }
    // The program's one PROFINET data-block table.
    ProfinetBlockTable& ProfinetBlocks() { return m_ProfinetBlocks; }
    const ProfinetBlockTable& ProfinetBlocks() const { return m_ProfinetBlocks; }

    // ---- The file and the model ----
    // Version of the last file loaded; files below 2000 have no role block.
    int32_t fileVersion() const { return m_nFileVersion; }
    void setFileVersion(int32_t version) { m_nFileVersion = version; }
    // 1: the 100-series model RQ710-KV-TW (one slave node); 0: the 200-series model RQ720-KV-TW.
    int32_t deviceModel() const { return m_nDeviceModel; }
    void setDeviceModel(int32_t model) { m_nDeviceModel = model; }
    // A number kept with the file; the program sets only 0 and compares it with 2 and 3.
    uint32_t configVariant() const { return m_nConfigVariant; }
    void setConfigVariant(uint32_t variant) { m_nConfigVariant = variant; }
    // The configuration has changes that are not saved.
    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool modified = true) { m_bModified = modified; }
    // The configuration was just loaded from a file (the view's initial update keeps it).
    bool fromFile() const { return m_bFromFile; }
    void setFromFile(bool fromFile) { m_bFromFile = fromFile; }

    // ---- The PROFINET byte totals as numbers ----
    // The byte-count check and the mapped-address calculation test against them; they follow the
    // FIELDBUS totals when the tree is rebuilt and when a dialog has changed the totals.
    int inputAreaLimit() const { return m_nInputAreaLimit; }
    int outputAreaLimit() const { return m_nOutputAreaLimit; }
    void UpdateAreaLimits();

    // ---- Services ----
    // The values of a new configuration, the block table emptied.
    void ResetToDefaults() { ::ResetToDefaults(m_live, m_ProfinetBlocks); }
    // The pair of records to save.
    SaveRecords CollectIntoRecords() const { return ::CollectIntoRecords(m_live, m_ProfinetBlocks); }
    // Takes a pair read from a file (role and adapter settings excepted).
    void ApplyRecords(const FIELDBUS& fieldbus, const CONFIG& config) { ::ApplyRecords(m_live, m_ProfinetBlocks, fieldbus, config); }
    // Rewrites the mapped addresses against the area limits; new addresses mark the document
    // changed. True when they fit the areas.
    bool RecalculateMappedAddresses(bool* changed = nullptr);

    // ---- Views ----
    // What shows the document again after a change behind the view's back (the form view rebuilds
    // its tree); empty when no view shows it.
    void SetViewUpdate(std::function<void()> update) { m_viewUpdate = std::move(update); }
    void UpdateAllViews();

private:
    LiveConfiguration m_live;
    ProfinetBlockTable m_ProfinetBlocks;
    int32_t m_nFileVersion = kCurrentFileVersion;
    int32_t m_nDeviceModel = 0;
    uint32_t m_nConfigVariant = 0;
    bool m_bModified = false;
    bool m_bFromFile = false;
    int m_nInputAreaLimit = 0;
    int m_nOutputAreaLimit = 0;
    std::function<void()> m_viewUpdate;
};
