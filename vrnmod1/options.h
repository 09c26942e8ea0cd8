// Option information of an optionable ticker and its option data files.
//
// A ticker with options flag "Y" keeps its option details in fields 11 to
// 16 of its TickerRecord and in block 1 of the option data file
// option_data_path + "DO_" + base + ".DAT".  The ticker's option list is the
// keyed file pair option_data_path + symbol + "OPT" (.DAT/.IDX), which this
// module only deletes.
//
// All functions take the field buffers of the ticker being edited: index 1
// to 16 as in TickerRecord, each buffer its field's width + 1 bytes (the
// buffers maintain_list allocates).  Index 0 is never used.
//
// Option data file header (block 1, 512 bytes):
//   0-487   option data area; any non-zero byte means option data exists
//   488-489 not written here
//   490-491 stock dividend date (DayNumber, put_word / get_word_biased)
//   492-497 owner: symbol of the ticker using this base, NUL-padded
//   498-499 volatility percentage (plain signed word)
//   500     file type H (history) or C (current)
//   501-502 first option data date (DayNumber)
//   503-504 first option data date again while no option data exists
//   505-506 1 when the file is the header block only
//   507-508 not written here
//   509-511 annual dividend in hundredths (put_hundredths3)
//
// A base symbol that could name a path outside the option data directory
// or that a DOS file name could not hold (a separator, a drive colon, a
// dot, a wildcard, a blank or one of + , ; = [ ]) has no option data file:
// the option form refuses it, and nothing is created, renamed or deleted
// under it.
//
// The owner field holds six characters, so every symbol of six or more
// characters that starts alike (ABCDEF, ABCDEFG, ABCDEFH) reads as the same
// owner.  Such an owner is confirmed through the option base fields of the
// master ticker list (TICLIST in the ticker data directory), which is read
// in keyed file slot 2; slot 0 holds the list being edited and slots 1 and
// 2 are free while a ticker is edited.
#pragma once

#include <cstdint>

namespace vrnmod1 {

// TickerRecord field numbers used here.
inline constexpr int kTickerSymbolField = 1;
inline constexpr int kTickerTypeField = 3;
inline constexpr int kTickerOptionsFlagField = 8;
inline constexpr int kOptionBaseField = 11;
inline constexpr int kDividendDateField = 12;
inline constexpr int kAnnualDividendField = 13;
inline constexpr int kVolatilityField = 14;
inline constexpr int kFirstOptionDateField = 15;
inline constexpr int kOptionFileTypeField = 16;

// Header byte offsets of the option data file.
inline constexpr int kOptionHeaderSize = 512;
inline constexpr int kOptionDataAreaEnd = 488;  // bytes 0-487
inline constexpr int kOptionDividendDateAt = 490;
inline constexpr int kOptionOwnerAt = 492;
inline constexpr int kOptionOwnerWidth = 6;
inline constexpr int kOptionVolatilityAt = 498;
inline constexpr int kOptionFileTypeAt = 500;
inline constexpr int kOptionFirstDateAt = 501;
inline constexpr int kOptionFirstDateCopyAt = 503;
inline constexpr int kOptionHeaderOnlyAt = 505;
inline constexpr int kOptionDividendAt = 509;

// Results of check_option_base.
inline constexpr int16_t kOptionBaseDuplicate = -1;
inline constexpr int16_t kOptionBaseNoFile = 0;
inline constexpr int16_t kOptionBaseLoaded = 1;
inline constexpr int16_t kOptionBaseLoadedWithData = 2;

enum class OptionQuestion { erase, history_to_current };

// The option information form (window rows 8-15, columns 10-69).  Works on
// copies of fields 11-16 and hands them back at its end.  Result 0 when the
// form was completed, left with Esc or erased; 1 when the user moved back
// out of its first field with Left.  When the base, first option data date
// or type is left empty, fields 11-16 are emptied and the options flag
// (field 8) becomes "N", shown at row 21, column 66.
int16_t option_information(char* const* fields);

// Whether the base in field 11 belongs to this ticker.  Result -1 when the
// option data file names another owner, or names a six-character owner
// that is the start of this symbol while another ticker's list record
// (and not this ticker's own) names the base (with report set, the
// duplicate error box was shown, naming the other ticker's whole symbol
// when the list knows it); 0 when there is no option data file for the base
// (or its header block is short); 1 when the file belongs to this ticker
// and its header was loaded into fields 12-16; 2 as 1, and the file holds
// option data.  Without report (the rebuild of a list record from a data
// file) the symbol is shown on row 21 while the file is read.
int16_t check_option_base(char* const* fields, bool report);

// Writes the option data file header when the ticker is stored.  Result 0
// on success (also when field 11, 15 or 16 is empty: nothing written); 1
// when the header block could not be read whole; otherwise the failure
// code of the open or the write (already reported).  A change from type
// "H" in the file to "C" in field 16 recreates the file empty and sets
// field 15 to current_date.
int16_t update_option_files(char* const* fields);

// Deletes, each only when it exists, DO_<base>.DAT and <symbol>OPT.DAT and
// <symbol>OPT.IDX in the option data directory.  DO_<base>.DAT stays when
// another ticker's list record names the base.
void delete_option_files(char* const* fields);

// True when the list record of a ticker other than `symbol` names `base`
// as its option base.
bool other_ticker_names_base(const char* base, const char* symbol);

// The erase or history-to-current question, with VRNLIB.MSG as the help
// file while it is open.  Result 1 for yes, 0 for no.
int16_t option_question(OptionQuestion question);

// True when the base is 1 to 3 characters that a DOS file name can hold and
// that keep "DO_" + base + ".DAT" inside the option data directory.
bool is_option_base_name(const char* base);

// Option data file path of the base symbol into out (size bytes).  Returns
// false, out empty, when the base is not an option base name.
bool make_option_data_path(const char* base, char* out, int size);

}  // namespace vrnmod1
