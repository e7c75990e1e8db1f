/*
 * Maps the grid of booleans to keys of an INI file and back. Both directions first make sure that
 * the folder and the file exist, and both build their keys through keyOf, so that a saved cell is
 * found again.
 */
#include "ShieldStateFile.h"

#include "StationFiles.h"

#include <QFileInfo>
#include <QSettings>

namespace {
// Turns zero-based indexes into one-based keys: board 0, column 16 becomes "1-17".
QString keyOf(int board, int column)
{
    return QStringLiteral("%1-%2").arg(board + 1).arg(column + 1);
}
} // namespace

bool ShieldStateFile::load(ShieldCells &cells) const
{
    for (auto &row : cells)
        row.fill(false);
    // Reading goes on even when this fails: missing keys give unticked cells, and the result
    // reports the failure.
    const bool present = ensureFolder(QFileInfo(m_path).absolutePath()) && ensureFile(m_path);
    QSettings file(m_path, QSettings::IniFormat);
    file.beginGroup(QStringLiteral("SelectStatus"));
    for (int b = 0; b < kShieldBoards; ++b)
        for (int c = 0; c < kShieldColumns; ++c)
            cells[size_t(b)][size_t(c)] = file.value(keyOf(b, c), false).toBool();
    file.endGroup();
    return present && file.status() == QSettings::NoError;
}

bool ShieldStateFile::save(const ShieldCells &cells, int *written) const
{
    int count = 0;
    if (!ensureFolder(QFileInfo(m_path).absolutePath()) || !ensureFile(m_path)) {
        if (written)
            *written = 0;
        return false;
    }
    QSettings file(m_path, QSettings::IniFormat);
    file.beginGroup(QStringLiteral("SelectStatus"));
    for (int b = 0; b < kShieldBoards; ++b) {
        for (int c = 0; c < kShieldColumns; ++c) {
            const bool ticked = cells[size_t(b)][size_t(c)];
            // A missing key counts as unticked, so an unticked cell adds no key to a new file.
            if (file.value(keyOf(b, c), false).toBool() != ticked) {
                file.setValue(keyOf(b, c), ticked);
                ++count;
            }
        }
    }
    file.endGroup();
    // setValue only changes memory; a failed write shows in status() after this call.
    file.sync();
    if (written)
        *written = count;
    return file.status() == QSettings::NoError;
}
