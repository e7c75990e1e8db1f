// The shield grid's file "selectStateConfig.ini": group "SelectStatus", one
// bool per cell under "<board>-<column>" (board 1 to 16, column 1 to 17, 17 the
// whole board). A missing key reads as unticked.
#pragma once
#include <QString>
#include <array>

constexpr int kShieldBoards = 16;
constexpr int kShieldColumns = 17; // 16 IMUs and the whole board
using ShieldCells = std::array<std::array<bool, kShieldColumns>, kShieldBoards>;

class ShieldStateFile
{
public:
    explicit ShieldStateFile(const QString &path) : m_path(path) {}
    QString path() const { return m_path; }

    // Creates the folder and an empty file when missing, then reads every cell.
    // False when the file could neither be found nor made (all cells unticked).
    bool load(ShieldCells &cells) const;
    // Writes the cells whose stored value differs; unchanged cells are not
    // written. False when the file cannot be written (nothing is lost from the
    // grid; the caller tells the operator). written counts the keys written.
    bool save(const ShieldCells &cells, int *written = nullptr) const;

private:
    QString m_path;
};
