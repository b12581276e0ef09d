#pragma once

// The filter groups of a list page: chips over one or several text values per item, a numeric
// range over the values the list holds, and composite groups of small fields that must all
// match. Groups are plain mutable objects owned by the page's FilterScopeController; whoever
// changes one runs the page's filtering again. Each can write its state to JSON and read it
// back, which is the form the settings keep (filter_scope.h).

#include "utils/enum_table.h"
#include "utils/json.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

enum class ChipLogicMode { any, all };
HALYX_ENUM_TABLE(ChipLogicMode, any, false, {ChipLogicMode::any, "any", "any"}, {ChipLogicMode::all, "all", "all"});

// A chip's state: true included, false excluded, none a neutral entry.
using ChipState = std::optional<bool>;

// The chips' entries in the order they were made, looked up by value.
class ChipSelections {
public:
    using Entry = std::pair<QString, ChipState>;

    ChipSelections() = default;
    ChipSelections(std::initializer_list<Entry> entries) {
        for (const Entry& entry : entries) set(entry.first, entry.second);
    }

    bool isEmpty() const { return entries_.isEmpty(); }
    qsizetype size() const { return entries_.size(); }
    bool contains(const QString& value) const { return index_.contains(value); }
    // The value's entry; null when it has none.
    const ChipState* find(const QString& value) const {
        const auto found = index_.constFind(value);
        return found == index_.cend() ? nullptr : &entries_[*found].second;
    }
    bool isIncluded(const QString& value) const {
        const ChipState* state = find(value);
        return state && *state == true;
    }
    bool isExcluded(const QString& value) const {
        const ChipState* state = find(value);
        return state && *state == false;
    }
    // Replaces an existing entry in place, else appends one.
    void set(const QString& value, ChipState state);
    void remove(const QString& value);
    void clear() {
        entries_.clear();
        index_.clear();
    }
    const QList<Entry>& entries() const { return entries_; }
    // The values whose entry is true (or false), in entry order.
    QStringList valuesIn(bool state) const;

    // One member per entry (true, false or null), in order.
    Json toJson() const;
    // Every member whose value is true, false or null, in order; other members are skipped.
    static ChipSelections fromJson(const Json& json);

    bool operator==(const ChipSelections& other) const { return entries_ == other.entries_; }

private:
    QList<Entry> entries_;
    QHash<QString, qsizetype> index_;
};

// A whole number when the value is one, so ranges over integers are stored as integers.
Json filterNumberToJson(double value);

template <class T>
class FilterGroup {
public:
    FilterGroup(QString id, QString name) : id_(std::move(id)), name_(std::move(name)) {}
    virtual ~FilterGroup() = default;
    FilterGroup(const FilterGroup&) = delete;
    FilterGroup& operator=(const FilterGroup&) = delete;

    // The key within the page's scope; part of the settings key the group is saved under.
    const QString& id() const { return id_; }
    // The panel's title, already in the page's language.
    const QString& name() const { return name_; }

    virtual bool matches(const T& item) const = 0;
    virtual bool isActive() const = 0;
    // What the group adds to the page's count of active filters.
    virtual int activeCount() const = 0;
    virtual Json serialize() const = 0;
    virtual void restore(const Json& state) = 0;
    virtual void clear() = 0;
    // Takes the texts of the same group made in another language, keeping what is selected.
    virtual void takeTextsFrom(const FilterGroup& fresh) { name_ = fresh.name_; }

private:
    QString id_;
    QString name_;
};

template <class T>
class ChipFilterGroup final : public FilterGroup<T> {
public:
    struct Options {
        // Several values per item (tags, slot types); the single value is then ignored.
        std::function<QStringList(const T&)> valuesGetter = {};
        std::function<QString(const QString&)> displayNameGetter = {};
        // Less-than over two values: the chips' order in the panel.
        std::function<bool(const QString&, const QString&)> sortComparator = {};
        // The chips keep the order in which their values first occur among the items.
        bool useDefaultSort = false;
        bool collapsedByDefault = false;
    };

    ChipFilterGroup(QString id, QString name, std::function<QString(const T&)> valueGetter, Options options = {})
        : FilterGroup<T>(std::move(id), std::move(name)), valueGetter_(std::move(valueGetter)),
          options_(std::move(options)) {}

    const Options& options() const { return options_; }
    const ChipSelections& selections() const { return selections_; }
    ChipLogicMode logicMode() const { return logicMode_; }
    const QSet<QString>& knownValues() const { return knownValues_; }

    // The item's values: several from valuesGetter when set, else the one value.
    QStringList valuesOf(const T& item) const {
        if (options_.valuesGetter) return options_.valuesGetter(item);
        return QStringList{valueGetter_(item)};
    }
    QString displayName(const QString& value) const {
        return options_.displayNameGetter ? options_.displayNameGetter(value) : value;
    }

    // The chips the panel offers: every non-empty value once, in the order of first occurrence
    // with useDefaultSort, else by the comparator, the display names or the values (code units).
    QStringList valuesOnOffer(const QList<T>& items) const {
        QStringList values;
        QSet<QString> seen;
        for (const T& item : items) {
            for (const QString& value : valuesOf(item)) {
                if (value.isEmpty() || seen.contains(value)) continue;
                seen.insert(value);
                values.append(value);
            }
        }
        if (options_.useDefaultSort) return values;
        if (options_.sortComparator) {
            std::stable_sort(values.begin(), values.end(), options_.sortComparator);
        } else if (options_.displayNameGetter) {
            std::stable_sort(values.begin(), values.end(),
                             [this](const QString& a, const QString& b) { return displayName(a) < displayName(b); });
        } else {
            std::sort(values.begin(), values.end());
        }
        return values;
    }
    // How often each non-empty value occurs over the items (twice on one item counts twice).
    QHash<QString, int> valueCounts(const QList<T>& items) const {
        QHash<QString, int> counts;
        for (const T& item : items) {
            for (const QString& value : valuesOf(item)) {
                if (!value.isEmpty()) ++counts[value];
            }
        }
        return counts;
    }

    void updateKnownValues(const QList<T>& items) {
        QSet<QString> known;
        for (const T& item : items) addKnownValues(known, item);
        knownValues_ = std::move(known);
        ++generation_;
    }
    // The same over the items at `positions`, so that a pipeline of positions copies none.
    void updateKnownValues(const QList<T>& items, const QList<qsizetype>& positions) {
        QSet<QString> known;
        for (const qsizetype position : positions) addKnownValues(known, items.at(position));
        knownValues_ = std::move(known);
        ++generation_;
    }
    QStringList includedValues() const { return selections_.valuesIn(true); }
    // With logic all: the included values the list still holds, so that one that vanished from
    // the list does not hide every item.
    QStringList requiredValues() const {
        const QStringList included = includedValues();
        if (knownValues_.isEmpty()) return included;
        QStringList required;
        for (const QString& value : included) {
            if (knownValues_.contains(value)) required.append(value);
        }
        return required;
    }
    void setSelections(ChipSelections selections) {
        selections_ = std::move(selections);
        ++generation_;
    }
    void setLogicMode(ChipLogicMode mode) { logicMode_ = mode; }
    void restoreLogicMode(const std::optional<QString>& text) {
        logicMode_ = text ? enumFromName<ChipLogicMode>(*text) : ChipLogicMode::any;
    }

    bool matches(const T& item) const override {
        if (selections_.isEmpty()) return true;
        const QStringList values = valuesOf(item);
        bool anyIncluded = false;
        for (const QString& value : values) {
            const ChipState* state = selections_.find(value);
            if (!state || !state->has_value()) continue;
            if (!**state) return false;
            anyIncluded = true;
        }
        const Cache& cache = cached();
        if (!cache.hasIncluded) return true;
        if (logicMode_ == ChipLogicMode::any) return anyIncluded;
        return std::all_of(cache.required.cbegin(), cache.required.cend(),
                           [&](const QString& value) { return values.contains(value); });
    }
    bool isActive() const override { return !selections_.isEmpty(); }
    int activeCount() const override { return int(selections_.size()); }
    Json serialize() const override {
        Json state = selections_.toJson();
        if (logicMode_ == ChipLogicMode::all) state["_logic"] = "all";
        return state;
    }
    void restore(const Json& state) override {
        selections_.clear();
        std::optional<QString> logic;
        if (state.is_object()) {
            if (const auto found = state.find("_logic"); found != state.end() && found->is_string()) {
                logic = fromStd(found->template get<std::string>());
            }
        }
        restoreLogicMode(logic);
        setSelections(ChipSelections::fromJson(state));
    }
    void clear() override {
        selections_.clear();
        ++generation_;
        logicMode_ = ChipLogicMode::any;
    }
    void takeTextsFrom(const FilterGroup<T>& fresh) override {
        FilterGroup<T>::takeTextsFrom(fresh);
        if (const auto* same = dynamic_cast<const ChipFilterGroup*>(&fresh)) {
            options_.displayNameGetter = same->options_.displayNameGetter;
        }
    }

private:
    void addKnownValues(QSet<QString>& known, const T& item) const {
        for (const QString& value : valuesOf(item)) known.insert(value);
    }
    // What matching needs of the selections, kept until they or the known values change: a
    // list of thousands of items asks it once per item.
    struct Cache {
        quint64 generation = ~quint64(0);
        bool hasIncluded = false;
        QStringList required;
    };
    const Cache& cached() const {
        if (cache_.generation != generation_) {
            cache_.required = requiredValues();
            cache_.hasIncluded = !includedValues().isEmpty();
            cache_.generation = generation_;
        }
        return cache_;
    }

    std::function<QString(const T&)> valueGetter_;
    Options options_;
    ChipSelections selections_;
    ChipLogicMode logicMode_ = ChipLogicMode::any;
    QSet<QString> knownValues_;
    quint64 generation_ = 0;
    mutable Cache cache_;
};

template <class T>
class RangeFilterGroup final : public FilterGroup<T> {
public:
    RangeFilterGroup(QString id, QString name, std::function<std::optional<double>(const T&)> valueGetter)
        : FilterGroup<T>(std::move(id), std::move(name)), valueGetter_(std::move(valueGetter)) {}

    bool hasData() const { return hasData_; }
    double dataMin() const { return dataMin_; }
    double dataMax() const { return dataMax_; }
    const std::vector<double>& stops() const { return stops_; }
    double currentMin() const { return currentMin_; }
    double currentMax() const { return currentMax_; }
    std::optional<double> pendingMin() const { return pendingMin_; }
    std::optional<double> pendingMax() const { return pendingMax_; }

    void updateRange(const QList<T>& items) {
        std::vector<double> values;
        values.reserve(size_t(items.size()));
        for (const T& item : items) {
            if (const std::optional<double> value = valueGetter_(item)) values.push_back(*value);
        }
        if (values.empty()) {
            hasData_ = false;
            dataMin_ = dataMax_ = currentMin_ = currentMax_ = 0;
            stops_.clear();
            return;
        }
        const bool lowerAtEnd = !hasData_ || currentMin_ <= dataMin_;
        const bool upperAtEnd = !hasData_ || currentMax_ >= dataMax_;
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
        stops_ = std::move(values);
        dataMin_ = stops_.front();
        dataMax_ = stops_.back();
        hasData_ = true;
        if (pendingMin_ || pendingMax_) {
            applyPending();
            return;
        }
        currentMin_ = lowerAtEnd ? dataMin_ : clamped(currentMin_);
        currentMax_ = upperAtEnd ? dataMax_ : clamped(currentMax_);
    }
    void setRange(double min, double max) {
        currentMin_ = clamped(min);
        currentMax_ = clamped(max);
    }
    // The stop nearest to `value`; a tie goes to the higher stop.
    int stopIndexFor(double value) const {
        if (stops_.empty()) return 0;
        int low = 0;
        int high = int(stops_.size()) - 1;
        while (low < high) {
            const int middle = (low + high) / 2;
            if (stops_[size_t(middle)] < value) {
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        if (low > 0 && std::abs(value - stops_[size_t(low - 1)]) < std::abs(stops_[size_t(low)] - value))
            return low - 1;
        return low;
    }

    bool matches(const T& item) const override {
        if (!isActive()) return true;
        const std::optional<double> value = valueGetter_(item);
        if (!value || *value < currentMin_) return false;
        // At the top the bound is open: values beyond the data's end still pass.
        return currentMax_ >= dataMax_ || *value <= currentMax_;
    }
    bool isActive() const override { return hasData_ && (currentMin_ > dataMin_ || currentMax_ < dataMax_); }
    int activeCount() const override { return isActive() ? 1 : 0; }
    Json serialize() const override {
        return Json{{"min", filterNumberToJson(currentMin_)}, {"max", filterNumberToJson(currentMax_)}};
    }
    void restore(const Json& state) override {
        pendingMin_ = numberAt(state, "min");
        pendingMax_ = numberAt(state, "max");
        if (hasData_) applyPending();
    }
    void clear() override {
        pendingMin_.reset();
        pendingMax_.reset();
        currentMin_ = dataMin_;
        currentMax_ = dataMax_;
    }

private:
    static std::optional<double> numberAt(const Json& state, const char* key) {
        if (!state.is_object()) return std::nullopt;
        const auto found = state.find(key);
        if (found == state.end() || !found->is_number()) return std::nullopt;
        return found->template get<double>();
    }
    double clamped(double value) const { return std::clamp(value, dataMin_, dataMax_); }
    void applyPending() {
        currentMin_ = clamped(pendingMin_.value_or(dataMin_));
        currentMax_ = clamped(pendingMax_.value_or(dataMax_));
        pendingMin_.reset();
        pendingMax_.reset();
    }

    std::function<std::optional<double>(const T&)> valueGetter_;
    bool hasData_ = false;
    double dataMin_ = 0;
    double dataMax_ = 0;
    std::vector<double> stops_;
    double currentMin_ = 0;
    double currentMax_ = 0;
    std::optional<double> pendingMin_;
    std::optional<double> pendingMax_;
};

// One small field of a composite group.
template <class T>
class FilterField {
public:
    FilterField(QString id, QString label) : id_(std::move(id)), label_(std::move(label)) {}
    virtual ~FilterField() = default;
    FilterField(const FilterField&) = delete;
    FilterField& operator=(const FilterField&) = delete;

    // The key inside the composite group's saved state.
    const QString& id() const { return id_; }
    const QString& label() const { return label_; }
    virtual bool isActive() const = 0;
    virtual bool matches(const T& item) const = 0;
    virtual Json serialize() const = 0;
    virtual void restoreFrom(const Json& value) = 0;
    virtual void clear() = 0;
    // Takes the texts of the same field made in another language, keeping its value.
    virtual void takeTextsFrom(const FilterField& fresh) { label_ = fresh.label_; }

private:
    QString id_;
    QString label_;
};

// A view the page adds beside a field, built by the page's own UI code with the given parent;
// the filter engine only carries it, so it links no widgets.
using FilterViewHook = std::function<QObject*(QObject* parent)>;

template <class T>
class BoolField final : public FilterField<T> {
public:
    struct Options {
        std::optional<QString> tooltip = {};
        bool defaultValue = false;
        std::optional<bool> initialValue = {};
        // A count the row shows in a badge when it is 1 or more.
        std::function<int()> badgeCount = {};
        FilterViewHook labelSuffix = {};
    };

    BoolField(QString id, QString label, std::function<bool(const T&)> predicate, Options options = {})
        : FilterField<T>(std::move(id), std::move(label)), predicate_(std::move(predicate)),
          options_(std::move(options)), value_(options_.initialValue.value_or(options_.defaultValue)) {}

    const Options& options() const { return options_; }
    bool value() const { return value_; }
    void setValue(bool value) { value_ = value; }

    bool isActive() const override { return value_ != options_.defaultValue; }
    bool matches(const T& item) const override { return !value_ || predicate_(item); }
    Json serialize() const override { return value_; }
    void restoreFrom(const Json& value) override {
        value_ = value.is_boolean() ? value.template get<bool>() : options_.defaultValue;
    }
    void clear() override { value_ = options_.defaultValue; }
    void takeTextsFrom(const FilterField<T>& fresh) override {
        FilterField<T>::takeTextsFrom(fresh);
        if (const auto* same = dynamic_cast<const BoolField*>(&fresh)) options_.tooltip = same->options_.tooltip;
    }

private:
    std::function<bool(const T&)> predicate_;
    Options options_;
    bool value_;
};

template <class T>
class StringChoiceField final : public FilterField<T> {
public:
    StringChoiceField(QString id, QString label, QStringList options,
                      std::function<bool(const T&, const std::optional<QString>&)> matcher, QString anyLabel,
                      std::function<QString(const QString&)> optionLabel = {})
        : FilterField<T>(std::move(id), std::move(label)), options_(std::move(options)), matcher_(std::move(matcher)),
          anyLabel_(std::move(anyLabel)), optionLabel_(std::move(optionLabel)) {}

    const QStringList& options() const { return options_; }
    // For options that follow the data; the choice stays even when no longer among them.
    void setOptions(QStringList options) { options_ = std::move(options); }
    const QString& anyLabel() const { return anyLabel_; }
    QString optionLabel(const QString& option) const { return optionLabel_ ? optionLabel_(option) : option; }
    const std::optional<QString>& selected() const { return selected_; }
    void setSelected(std::optional<QString> selected) { selected_ = std::move(selected); }

    bool isActive() const override { return selected_.has_value(); }
    bool matches(const T& item) const override { return matcher_(item, selected_); }
    Json serialize() const override { return selected_ ? Json(toStd(*selected_)) : Json(nullptr); }
    void restoreFrom(const Json& value) override {
        selected_.reset();
        if (!value.is_string()) return;
        const QString text = fromStd(value.template get<std::string>());
        if (options_.contains(text)) selected_ = text;
    }
    void clear() override { selected_.reset(); }
    void takeTextsFrom(const FilterField<T>& fresh) override {
        FilterField<T>::takeTextsFrom(fresh);
        if (const auto* same = dynamic_cast<const StringChoiceField*>(&fresh)) {
            anyLabel_ = same->anyLabel_;
            optionLabel_ = same->optionLabel_;
        }
    }

private:
    QStringList options_;
    std::function<bool(const T&, const std::optional<QString>&)> matcher_;
    QString anyLabel_;
    std::function<QString(const QString&)> optionLabel_;
    std::optional<QString> selected_;
};

// What the panel reads of an enumeration field without knowing the enumeration: its members
// by name.
template <class T>
class EnumFieldBase : public FilterField<T> {
public:
    using FilterField<T>::FilterField;
    virtual QStringList optionValues() const = 0;
    virtual std::optional<QString> labelFor(const QString& member) const = 0;
    virtual std::optional<QString> tooltipFor(const QString& member) const = 0;
    // An opaque icon (a QIcon in a QVariant, made by the page's UI code); invalid for none.
    virtual QVariant iconFor(const QString& member) const = 0;
    virtual QString valueName() const = 0;
    virtual QString inactiveValueName() const = 0;
    // Sets the member of that name; a name of no member changes nothing.
    virtual void setFromObject(const QString& member) = 0;
};

template <class T, class E>
class EnumField final : public EnumFieldBase<T> {
public:
    struct Parts {
        E defaultValue;
        // The member at which the field filters nothing.
        E inactiveValue;
        QString label;
        QList<E> options;
        std::function<bool(const T&, E)> matcher;
        std::function<QString(E)> optionLabel;
        std::function<std::optional<QString>(E)> optionTooltip;
        std::function<QVariant(E)> optionIcon;
    };

    explicit EnumField(Parts parts)
        : EnumFieldBase<T>(QStringLiteral("spoiler"), parts.label), parts_(std::move(parts)),
          value_(parts_.defaultValue) {}

    E value() const { return value_; }
    void setValue(E value) { value_ = value; }

    QStringList optionValues() const override {
        QStringList names;
        for (E option : parts_.options) names.append(enumName(option));
        return names;
    }
    std::optional<QString> labelFor(const QString& member) const override {
        const std::optional<E> option = memberNamed(member);
        if (!option || !parts_.optionLabel) return std::nullopt;
        return parts_.optionLabel(*option);
    }
    std::optional<QString> tooltipFor(const QString& member) const override {
        const std::optional<E> option = memberNamed(member);
        if (!option || !parts_.optionTooltip) return std::nullopt;
        return parts_.optionTooltip(*option);
    }
    QVariant iconFor(const QString& member) const override {
        const std::optional<E> option = memberNamed(member);
        if (!option || !parts_.optionIcon) return {};
        return parts_.optionIcon(*option);
    }
    QString valueName() const override { return enumName(value_); }
    QString inactiveValueName() const override { return enumName(parts_.inactiveValue); }
    void setFromObject(const QString& member) override {
        if (const std::optional<E> option = memberNamed(member)) value_ = *option;
    }

    bool isActive() const override { return value_ != parts_.inactiveValue; }
    bool matches(const T& item) const override { return parts_.matcher(item, value_); }
    Json serialize() const override { return toStd(enumName(value_)); }
    void restoreFrom(const Json& value) override {
        const std::optional<E> option =
            value.is_string() ? memberNamed(fromStd(value.template get<std::string>())) : std::nullopt;
        value_ = option.value_or(parts_.defaultValue);
    }
    void clear() override { value_ = parts_.defaultValue; }
    void takeTextsFrom(const FilterField<T>& fresh) override {
        FilterField<T>::takeTextsFrom(fresh);
        if (const auto* same = dynamic_cast<const EnumField*>(&fresh)) {
            parts_.label = same->parts_.label;
            parts_.optionLabel = same->parts_.optionLabel;
            parts_.optionTooltip = same->parts_.optionTooltip;
        }
    }

private:
    std::optional<E> memberNamed(const QString& name) const {
        for (E option : enumMembers<E>()) {
            if (enumName(option) == name) return option;
        }
        return std::nullopt;
    }

    Parts parts_;
    E value_;
};

template <class T>
class CompositeFilterGroup final : public FilterGroup<T> {
public:
    CompositeFilterGroup(QString id, QString name, QList<std::shared_ptr<FilterField<T>>> fields)
        : FilterGroup<T>(std::move(id), std::move(name)), fields_(std::move(fields)) {}

    const QList<std::shared_ptr<FilterField<T>>>& fields() const { return fields_; }
    std::shared_ptr<FilterField<T>> fieldById(const QString& id) const {
        for (const auto& field : fields_) {
            if (field->id() == id) return field;
        }
        return nullptr;
    }

    bool matches(const T& item) const override {
        return std::all_of(fields_.cbegin(), fields_.cend(), [&](const auto& field) { return field->matches(item); });
    }
    bool isActive() const override {
        return std::any_of(fields_.cbegin(), fields_.cend(), [](const auto& field) { return field->isActive(); });
    }
    int activeCount() const override {
        return int(
            std::count_if(fields_.cbegin(), fields_.cend(), [](const auto& field) { return field->isActive(); }));
    }
    Json serialize() const override {
        Json state = Json::object();
        for (const auto& field : fields_) state[toStd(field->id())] = field->serialize();
        return state;
    }
    void restore(const Json& state) override {
        if (!state.is_object()) return;
        for (const auto& field : fields_) {
            const auto found = state.find(toStd(field->id()));
            if (found != state.end()) field->restoreFrom(*found);
        }
    }
    void clear() override {
        for (const auto& field : fields_) field->clear();
    }
    void takeTextsFrom(const FilterGroup<T>& fresh) override {
        FilterGroup<T>::takeTextsFrom(fresh);
        const auto* same = dynamic_cast<const CompositeFilterGroup*>(&fresh);
        if (same == nullptr) return;
        for (const auto& field : fields_) {
            if (const auto freshField = same->fieldById(field->id())) field->takeTextsFrom(*freshField);
        }
    }

private:
    QList<std::shared_ptr<FilterField<T>>> fields_;
};
