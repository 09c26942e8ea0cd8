// Balancing of the breadth figures; see market_balance.h.
#include "vrnmod2/market_balance.h"

#include <cstdio>

namespace vrnmod2 {

namespace {

// The three parts and the total of one kind of figure.
struct FigureFields {
  int16_t advancing, declining, unchanged, total;
  uint64_t limit;
};
constexpr FigureFields kCountFields{kAdvancingField, kDecliningField, kUnchangedField, kTotalField,
                                    kMaximumIssueCount};
constexpr FigureFields kVolumeFields{kAdvancingVolumeField, kDecliningVolumeField,
                                     kUnchangedVolumeField, kTotalVolumeField, kMaximumVolume};

uint64_t figure(const MarketForm& form, int16_t field) { return figure_of_text(form.texts[field]); }

BreadthParts parts_of(const MarketForm& form, const FigureFields& kind) {
  return {figure(form, kind.advancing), figure(form, kind.declining), figure(form, kind.unchanged)};
}

uint64_t sum_of(const BreadthParts& p) { return p.advancing + p.declining + p.unchanged; }

// Gives the field a new figure: its text, and the field redrawn.
void set_figure(MarketForm* form, int16_t field, uint64_t value) {
  const vrn::FieldDef& def = form->fields[field];
  std::snprintf(form->texts[field], def.length, "%llu", static_cast<unsigned long long>(value));
  show_right_aligned(def, form->texts[field]);
}

void balance_kind(MarketForm* form, const FigureFields& kind, int16_t reduce, uint64_t sum,
                  uint64_t target) {
  const BreadthParts before = parts_of(*form, kind);
  const BreadthParts after = balance_parts(reduce, sum, target, before);
  if (after.advancing != before.advancing) set_figure(form, kind.advancing, after.advancing);
  if (after.declining != before.declining) set_figure(form, kind.declining, after.declining);
  if (after.unchanged != before.unchanged) set_figure(form, kind.unchanged, after.unchanged);
}

// A part was entered: the total follows the sum, up to the limit.
void total_from_parts(MarketForm* form, const FigureFields& kind) {
  const uint64_t sum = sum_of(parts_of(*form, kind));
  uint64_t total = sum;
  if (sum > kind.limit) {
    balance_kind(form, kind, kReduce, sum, kind.limit);
    total = kind.limit;
  }
  set_figure(form, kind.total, total);
}

// The total was entered: the parts follow it.
void parts_from_total(MarketForm* form, const FigureFields& kind) {
  const uint64_t sum = sum_of(parts_of(*form, kind));
  uint64_t total = figure(*form, kind.total);
  if (total > kind.limit) {  // a total never goes beyond its limit
    total = kind.limit;
    set_figure(form, kind.total, total);
  }
  if (total < sum) balance_kind(form, kind, kReduce, sum, total);
  if (total > sum) balance_kind(form, kind, kFill, sum, total);
}

// Takes up to `excess` off the figure; returns what is still to take.
uint64_t take_from(uint64_t* figure_value, uint64_t excess) {
  if (*figure_value >= excess) {
    *figure_value -= excess;
    return 0;
  }
  excess -= *figure_value;
  *figure_value = 0;
  return excess;
}

}  // namespace

BreadthParts balance_parts(int16_t reduce, uint64_t sum, uint64_t target, BreadthParts parts) {
  if (reduce != 0) {
    if (sum <= target) return parts;
    uint64_t excess = sum - target;
    excess = take_from(&parts.unchanged, excess);
    excess = take_from(&parts.declining, excess);
    take_from(&parts.advancing, excess);
  } else {
    const uint64_t known = parts.advancing + parts.declining;
    parts.unchanged = target > known ? target - known : 0;
  }
  return parts;
}

uint64_t figure_of_text(const char* text) {
  if (text == nullptr) return 0;
  const char* p = text;
  while (*p == ' ') ++p;
  uint64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + static_cast<uint64_t>(*p - '0');
    if (value > 0xFFFFFFFFu) value = 0xFFFFFFFFu;
  }
  return value;
}

void balance_issue_counts(MarketForm* form, int16_t reduce, uint64_t sum, uint64_t target) {
  balance_kind(form, kCountFields, reduce, sum, target);
}

void balance_issue_volumes(MarketForm* form, int16_t reduce, uint64_t sum, uint64_t target) {
  balance_kind(form, kVolumeFields, reduce, sum, target);
}

void balance_after_field(MarketForm* form, int16_t field) {
  switch (field) {
    case kAdvancingField:
    case kDecliningField:
    case kUnchangedField:
      total_from_parts(form, kCountFields);
      break;
    case kTotalField:
      parts_from_total(form, kCountFields);
      break;
    case kAdvancingVolumeField:
    case kDecliningVolumeField:
    case kUnchangedVolumeField:
      total_from_parts(form, kVolumeFields);
      break;
    case kTotalVolumeField:
      parts_from_total(form, kVolumeFields);
      break;
    default:
      break;
  }
}

}  // namespace vrnmod2
