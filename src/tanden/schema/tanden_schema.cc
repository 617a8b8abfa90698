/*
 * Generates an XML schema text for every message element from the same compile-time field
 * descriptions the model uses. TandenSchema walks AllElementClasses, and each element adds a
 * global xs:element. Resolving its type through TypeReference declares named complex and
 * enumeration types the first time they are met, recursing into field types, while plain values
 * map to the schema type name their codec gives. A map from type name to a per-type address keeps
 * each named type declared once and refuses two distinct types that claim one name. Text
 * serialises the pugixml document only after all elements are added.
 */
#include "tanden/schema/tanden_schema.h"

#include <functional>
#include <map>
#include <pugixml.hpp>
#include <stdexcept>
#include <string_view>

#include "tanden/model/document_text.h"
#include "tanden/model/elements.h"
#include "tanden/model/value_text.h"

namespace vardbro::tanden {
namespace {

// One address per schema type, to notice two types that give the same name.
// An element class shares its type's kTypeName and so its identity.
template <class T>
const void* TypeIdentity() {
  // Each non-described T instantiates its own static, so two enumerations never share an identity
  // even when they report the same name.
  if constexpr (Described<T>) {
    return &T::kTypeName;
  } else {
    static const char kIdentity = 0;
    return &kIdentity;
  }
}

class SchemaBuilder {
 public:
  explicit SchemaBuilder(const std::string& typesNamespace) {
    pugi::xml_node declaration = document_.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    // pugixml has no namespace handling, so prefixes are written literally: xs for the schema
    // vocabulary and tns for the generated types, which references such as "tns:Name" rely on.
    schema_ = document_.append_child("xs:schema");
    schema_.append_attribute("xmlns:xs") = "http://www.w3.org/2001/XMLSchema";
    schema_.append_attribute("xmlns:tns") = typesNamespace.c_str();
    schema_.append_attribute("targetNamespace") = typesNamespace.c_str();
    // The qualified setting makes local elements carry the target namespace as well, not only the
    // global ones.
    schema_.append_attribute("elementFormDefault") = "qualified";
  }

  template <class... Elements>
  void AddElements(TypeList<Elements...>) {
    (AddElement<Elements>(), ...);
  }

  std::string Text() const { return DocumentText(document_, pugi::format_indent, "  "); }

 private:
  template <ElementClass E>
  void AddElement() {
    pugi::xml_node element = schema_.append_child("xs:element");
    element.append_attribute("name") = std::string(E::kElementName).c_str();
    element.append_attribute("type") = TypeReference<E>().c_str();
  }

  // Declares the type the first time it is met; gives its qualified name.
  template <class V>
  std::string TypeReference() {
    if constexpr (Described<V>) {
      // Declare records the name before the body is built, so a type met again, even while its own
      // fields are still being added, only yields its reference.
      if (Declare<V>(V::kTypeName)) DeclareComplexType<V>();
      return "tns:" + std::string(V::kTypeName);
    } else if constexpr (TandenEnumeration<V>) {
      if (Declare<V>(Enumeration<V>::kTypeName)) DeclareEnumeration<V>();
      return "tns:" + std::string(Enumeration<V>::kTypeName);
    } else {
      return std::string(detail::ValueCodec<V>::kSchemaType);
    }
  }

  // True the first time; throws when another type already has the name.
  template <class V>
  bool Declare(std::string_view name) {
    // A repeat of the same type returns false without error, so a shared type is emitted once.
    const auto [entry, added] = declared_.emplace(name, TypeIdentity<V>());
    if (!added && entry->second != TypeIdentity<V>()) {
      throw std::logic_error("two message types have the schema name " + std::string(name));
    }
    return added;
  }

  template <TandenEnumeration E>
  void DeclareEnumeration() {
    pugi::xml_node simpleType = schema_.append_child("xs:simpleType");
    simpleType.append_attribute("name") = std::string(Enumeration<E>::kTypeName).c_str();
    pugi::xml_node restriction = simpleType.append_child("xs:restriction");
    restriction.append_attribute("base") = "xs:string";
    // Each letter becomes one allowed string value, and any other text fails validation.
    for (std::string_view letter : Enumeration<E>::kLetters) {
      restriction.append_child("xs:enumeration").append_attribute("value") = std::string(letter).c_str();
    }
  }

  // Elements form a sequence in field order, attributes follow; a type with
  // text content extends the content's simple type.
  template <Described T>
  void DeclareComplexType() {
    pugi::xml_node complexType = schema_.append_child("xs:complexType");
    complexType.append_attribute("name") = std::string(T::kTypeName).c_str();
    // sequence and lastParticle start null; AddParticle creates them as elements appear.
    TypeParts parts{complexType, pugi::xml_node(), pugi::xml_node()};
    // Fields are visited in kFieldsOf order, which fixes the order of the elements in the
    // sequence.
    std::apply([&](const auto&... field) { (AddField(parts, field), ...); }, kFieldsOf<T>);
  }

  struct TypeParts {
    pugi::xml_node complexType;
    pugi::xml_node sequence;  // made with the first element
    pugi::xml_node lastParticle;
  };

  template <class Owner, class Member>
  void AddField(TypeParts& parts, const Field<Owner, Member>& field) {
    using Value = typename Field<Owner, Member>::Value;
    switch (field.form) {
      case Form::Text: {
        // simpleContent with an extension gives the type the text of the field's value type while
        // still allowing attributes.
        pugi::xml_node extension = parts.complexType.append_child("xs:simpleContent").append_child("xs:extension");
        extension.append_attribute("base") = TypeReference<Value>().c_str();
        // Attributes of a type with content go inside its extension.
        parts.complexType = extension;
        break;
      }
      case Form::Attribute: {
        pugi::xml_node attribute = parts.complexType.append_child("xs:attribute");
        attribute.append_attribute("name") = std::string(field.xmlName).c_str();
        attribute.append_attribute("type") = TypeReference<Value>().c_str();
        // Schema attributes are optional unless use is required, so only required fields get that
        // setting.
        if (field.Required()) attribute.append_attribute("use") = "required";
        break;
      }
      case Form::Element:
        AddParticle(parts, field.xmlName, TypeReference<Value>(), field.occurs);
        break;
    }
  }

  // Neighbouring optional fields of one name (two alternate treatments)
  // become one particle that occurs as often, which keeps the content model
  // deterministic as a schema requires.
  void AddParticle(TypeParts& parts, std::string_view name, const std::string& type, Occurs occurs) {
    // prepend_child puts the sequence ahead of any attributes already added, because a complex
    // type must list its particles before its attributes.
    if (!parts.sequence) parts.sequence = parts.complexType.prepend_child("xs:sequence");
    pugi::xml_node last = parts.lastParticle;
    // Example: the first of two optional alternate-treatment fields gets minOccurs=0 and no
    // maxOccurs. The second field finds it with the same name and type, adds maxOccurs=1 and
    // raises it to 2. A third would raise it to 3. An unbounded or required predecessor is never
    // merged.
    if (last && name == last.attribute("name").value() && type == last.attribute("type").value() &&
        occurs == Occurs::Optional && last.attribute("minOccurs") &&
        std::string_view(last.attribute("maxOccurs").value()) != "unbounded") {
      pugi::xml_attribute maxOccurs = last.attribute("maxOccurs");
      // An absent maxOccurs means 1 in a schema, so it is written as 1 before being increased.
      if (!maxOccurs) maxOccurs = last.append_attribute("maxOccurs") = 1;
      maxOccurs = maxOccurs.as_int() + 1;
      return;
    }
    pugi::xml_node element = parts.sequence.append_child("xs:element");
    element.append_attribute("name") = std::string(name).c_str();
    element.append_attribute("type") = type.c_str();
    // Optional and ZeroOrMore relax the default minOccurs of 1; ZeroOrMore and OneOrMore lift the
    // default maxOccurs of 1.
    if (occurs == Occurs::Optional || occurs == Occurs::ZeroOrMore) element.append_attribute("minOccurs") = 0;
    if (occurs == Occurs::ZeroOrMore || occurs == Occurs::OneOrMore) {
      element.append_attribute("maxOccurs") = "unbounded";
    }
    // Only the immediately preceding particle is a merge candidate, so same-named fields separated
    // by another element stay separate.
    parts.lastParticle = element;
  }

  pugi::xml_document document_;
  pugi::xml_node schema_;
  // Maps each type name to the identity of the type that first took it.
  std::map<std::string, const void*, std::less<>> declared_;
};

}  // namespace

std::string TandenSchema(const std::string& typesNamespace) {
  SchemaBuilder builder(typesNamespace);
  // Elements are added in the order of the type list, and each named type is declared where it is
  // first reached.
  builder.AddElements(AllElementClasses{});
  return builder.Text();
}

}  // namespace vardbro::tanden
