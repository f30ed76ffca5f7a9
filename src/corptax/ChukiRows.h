#pragma once
// The notes table of the corporation's statements (個別注記表) as the accounting data keeps it for the
// tax program: one row per note item in KESSAN_CHUKIHYO_RENDO, keyed by an XBRL element name. The
// reader arranges the stored rows along a fixed template of 179 note items, so that every note comes
// after the headings it stands in; the file writer nests the entries by their level.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace shosei {

struct TChukihyoRendoRec {
    int RendoId = 0;       // 0: the item belongs to every link id; otherwise only to that one
    int Seq = 0;           // position in the template (0 to 178)
    int Depth = 0;         // number of key components after "ID-0"
    int Level = 0;         // nesting level in the file: 1 directly below ListNotesNonConsolidated
    std::string ParentKey; // key of the parent item ("" for the root)
    std::string Key;       // "ID-0" followed by one "-n" per tree step
    std::string Caption;   // Japanese caption (only the root's is known; captions are not written)
    std::string XbrlKey;   // element name in the file, unique in the template
    std::string ValueType; // "文字", "金額", "株", "日付", "割合", or "－" for a heading without a value
    std::string Value; // the stored value; empty in the template
};
using TChukihyoRendoList = std::vector<TChukihyoRendoRec>;

// The 179 template items in template order; item 0 is the root "ListNotesNonConsolidated".
const TChukihyoRendoList& ChukihyoRendoTemplate();

class TChukihyoRendoIO {
public:
    // The reader with an empty list and link id 1.
    TChukihyoRendoIO() = default;

    static constexpr int kFileListMode = 2; // the mode this program reads with

    int RendoId = 1;
    uint8_t RendoMode = 0;

    // Reads the stored rows of the link id from the open user database and builds the list: each stored
    // row whose XBRL key is in the template enters as a copy of its template item carrying the stored
    // value, preceded by those of its ancestors (as many as its level) that are not listed yet. A row
    // whose key is already listed adds no entry; its value goes to the listed one: it becomes the value
    // of an entry that has none (a heading listed before its own row), or, for a text, further lines of
    // the value. A value that can't be added (an amount, shares, a date, a ratio, where the entry has a
    // different value already) stays out of the list and is named in Notices(). A failure while reading
    // ends the reading quietly (logged when it came from the database): the list keeps what was read
    // before it.
    void OpenRendo(int rendoId, uint8_t mode);

    int RendoCount() const { return static_cast<int>(list_.size()); }
    // A copy of entry `index`; nothing for an index outside the list.
    std::optional<TChukihyoRendoRec> GetRendoRec(int index) const;
    const TChukihyoRendoList& RendoList() const { return list_; }
    // True when the last reading ended early: the list is incomplete.
    bool ReadFailed() const { return readFailed_; }
    // One text for each stored row of the last reading whose value is not in the list, naming the key,
    // the row number and the value.
    const std::vector<std::string>& Notices() const { return notices_; }

    // The value as the file writes it; empty when the value is empty. By type: "文字" unchanged; "金額"
    // and "株" the decimal number rounded to whole units (halves to even), digits with "-" when negative,
    // "0" for zero; "日付" the day number counted from 1899-12-30 as "yyyy-mm-dd" (empty outside the years
    // 1 to 9999); "割合" the decimal number in the shortest general form (up to 15 significant digits,
    // "E" notation for very large or small values); any other type empty. An unreadable number counts
    // as 0.
    static std::string FormatRendoValue(const TChukihyoRendoRec& rec);
    // The texts of the "Line" elements of an entry: none when the value is empty; for "文字" one per line
    // of the value (lines split at CR, LF or CR LF, empty lines included); for every other type one
    // line, the formatted value followed by CR LF.
    static std::vector<std::string> FormatRendoLines(const TChukihyoRendoRec& rec);

private:
    void ReadRendoRows();
    void AddWithAncestors(const TChukihyoRendoRec& item, int rowNo);
    // Gives the value of a stored row to the entry already listed under its key.
    void CarryValue(TChukihyoRendoRec& entry, const TChukihyoRendoRec& item, int rowNo);

    TChukihyoRendoList list_;
    bool readFailed_ = false;
    std::vector<std::string> notices_;
};

// The value of the notes template setting that asks for the link rows.
inline constexpr const char* kNotesTemplateRendo = "匠星連動";

// Reads the notes template setting of the open data set (ACCREG group "法人決算書", code
// "個別注記表テンプレート", type "文字"; a missing row is created empty) and, when it is
// kNotesTemplateRendo, reads the link rows of link id 1 into `io`. True when the rows were read (the
// file then carries the notes element). A database failure of the setting read propagates.
bool OpenNotesTemplateRendo(TChukihyoRendoIO& io);

} // namespace shosei
