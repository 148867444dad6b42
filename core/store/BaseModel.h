// BaseModel: base of records that fill their fields from a reply dictionary
// by name, archive themselves into a keyed archive, and describe themselves
// in one line. A subclass gives its accessor table (the stand-in of looking
// accessors up by name at run time) and, optionally, the property-to-key
// map. Setters run on the main thread: called elsewhere they are queued to
// the main run loop.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

class BaseModel : public std::enable_shared_from_this<BaseModel> {
  public:
    using Getter = std::function<platform::Value(const BaseModel&)>;
    using Setter = std::function<void(BaseModel&, const platform::Value&)>;

    virtual ~BaseModel() = default;

    // Plain initialisation, then setAttributes().
    void initWithDataDic(const platform::Dict& dic);
    // Property name -> key of the reply dictionary; none in the base.
    virtual platform::Dict attributeMapDictionary() const { return nullptr; }
    // "set" + the name with its first letter in upper case + ":".
    static std::string getSetterSelWithAttibuteName(const std::string& name);
    // Fills the properties of the map (the dictionary's own keys when there
    // is no map); a null value becomes the empty text, a missing key empties
    // the property.
    void setAttributes(const platform::Dict& dic);

    // Keyed archiving: the coder is the archive's dictionary.
    void initWithCoder(const platform::Dict& coder);
    void encodeWithCoder(const platform::Dict& coder) const;
    // The record as keyed-archive data (a binary property list).
    platform::Bytes getArchivedData() const;

    virtual std::string customDescription() const { return std::string(); }
    // "Class:{ [name=value]  [other=nil] }", with ",custom" before the brace
    // when customDescription() has text.
    std::string description() const;
    // The text without line feeds and carriage returns; none gives "".
    static std::string cleanString(const std::optional<std::string>& text);

  protected:
    virtual std::string className() const { return "BaseModel"; }
    // Setters by selector name ("setGoods_id:"), getters by property name.
    virtual std::map<std::string, Setter> setters() const { return {}; }
    virtual std::map<std::string, Getter> getters() const { return {}; }

  private:
    void applySetter(const Setter& setter, platform::Value value);
};
