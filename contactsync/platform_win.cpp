// The address book on Windows: Outlook's default contacts folder, read through Outlook's COM automation.
// The application object is created out of process (Outlook runs as a local server), asked for its
// application interface, and walked by name through IDispatch: GetNamespace("MAPI") ->
// GetDefaultFolder(10) -> Items -> Count, GetFirst/GetNext -> each item's properties.
#include "OutlookAutomation.h"

// windows.h first: the other system headers build on its types.
#include <windows.h>

#include <ole2.h>
#include <oleauto.h>

#include <cstddef>

// variantFromAutomation reads the VARIANT as raw bytes (see OutlookContact::property), so these
// assertions pin the offsets of the fields it reads; a build with a different layout stops here
// instead of misreading.
static_assert(offsetof(VARIANT, vt) == 0 && offsetof(VARIANT, lVal) == 8 && offsetof(VARIANT, bstrVal) == 8,
              "VARIANT layout");
static_assert(offsetof(DECIMAL, scale) == 2 && offsetof(DECIMAL, sign) == 3 && offsetof(DECIMAL, Hi32) == 4 &&
                  offsetof(DECIMAL, Lo64) == 8,
              "DECIMAL layout");
static_assert(sizeof(WCHAR) == sizeof(char16_t), "UTF-16 texts");

namespace {

// The class contexts Outlook may be served from: in-process server and handler, local and remote server.
constexpr DWORD kClassContext =
    CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
static_assert(kClassContext == 23, "class context");

// This cast holds only because WCHAR and char16_t share a size, as asserted above.
const wchar_t* wide(const char16_t* text)
{
    return reinterpret_cast<const wchar_t*>(text);
}

bool guidOf(const char16_t* text, GUID* guid)
{
    return SUCCEEDED(CLSIDFromString(wide(text), guid));
}

// Converts text in the system ANSI code page to UTF-16. The first call counts units including the
// terminator: "abc" gives 4, the buffer is filled, then resized to 3. A count of 0 (failure) or 1
// (empty text) answers an empty text.
SyncText fromCodePage(const char* text)
{
    const int units = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (units <= 1)
        return {};
    SyncText result(static_cast<std::size_t>(units), u'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, reinterpret_cast<wchar_t*>(result.data()), units);
    result.resize(static_cast<std::size_t>(units - 1));
    return result;
}

// Owns one interface pointer.
template <typename I> class ComPtr
{
public:
    ComPtr() = default;
    explicit ComPtr(I* p) : m_p(p) {}
    ~ComPtr() { reset(); }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    I* get() const { return m_p; }
    // Releases any held pointer first, so filling it through a COM out-parameter never leaks the
    // old one.
    I** out()
    {
        reset();
        return &m_p;
    }
    // Hands the reference to the caller without releasing it.
    I* release()
    {
        I* p = m_p;
        m_p = nullptr;
        return p;
    }
    void reset()
    {
        if (m_p)
            m_p->Release();
        m_p = nullptr;
    }

private:
    I* m_p = nullptr;
};

// Clears the variant on every way out.
struct Variant {
    VARIANT v;
    Variant() { VariantInit(&v); }
    ~Variant() { VariantClear(&v); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
};

// Calls a method or reads a property by name; `args` are in the reverse order of the parameters, as
// IDispatch::Invoke takes them.
bool invoke(IDispatch* object, const wchar_t* name, WORD kind, VARIANT* args, UINT argCount, VARIANT* result)
{
    DISPID id = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    if (FAILED(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id)))
        return false;
    // Positional arguments only, with no named-argument ids.
    DISPPARAMS params{args, nullptr, argCount, 0};
    return SUCCEEDED(object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &params, result, nullptr, nullptr));
}

// The object a method or property returns, or null.
IDispatch* objectOf(IDispatch* object, const wchar_t* name, WORD kind, VARIANT* args = nullptr, UINT argCount = 0)
{
    Variant result;
    if (!invoke(object, name, kind, args, argCount, &result.v) || result.v.vt != VT_DISPATCH || !result.v.pdispVal)
        return nullptr;
    // The Variant's destructor releases its reference, so this AddRef gives the caller a reference
    // of its own; each caller here hands it to a ComPtr.
    IDispatch* returned = result.v.pdispVal;
    returned->AddRef();
    return returned;
}

class OutlookContact final : public SyncContactItem
{
public:
    explicit OutlookContact(IDispatch* item) : m_item(item) {}
    // A code with no Outlook property name answers a string variant without a value, while a
    // property Outlook fails to return answers std::nullopt, so callers can tell the two apart.
    std::optional<SyncVariant> property(int code) const override
    {
        const char16_t* name = outlookPropertyName(code);
        if (!name)
            return SyncVariant::string(std::nullopt);
        Variant value;
        if (!invoke(m_item.get(), wide(name), DISPATCH_PROPERTYGET, nullptr, 0, &value.v))
            return std::nullopt;
        return variantFromAutomation(reinterpret_cast<const unsigned char*>(&value.v), fromCodePage);
    }

private:
    ComPtr<IDispatch> m_item;
};

class OutlookItems final : public SyncItems
{
public:
    explicit OutlookItems(IDispatch* items) : m_items(items) {}
    int count() const override
    {
        Variant count;
        // Count is coerced in place to a 32-bit integer; a failed read or a failed coercion counts
        // as 0.
        if (!invoke(m_items.get(), L"Count", DISPATCH_PROPERTYGET, nullptr, 0, &count.v) ||
            FAILED(VariantChangeType(&count.v, &count.v, 0, VT_I4)))
            return 0;
        return count.v.lVal;
    }
    Next next(const SyncContactItem** item) override
    {
        // Releases the item handed out by the previous call, so that pointer is valid only until
        // the next call.
        m_current.reset();
        // The first call asks GetFirst and every later call asks GetNext; a null answer, at the
        // end of the folder or on failure, ends the walk as Failed.
        ComPtr<IDispatch> visited(objectOf(m_items.get(), m_started ? L"GetNext" : L"GetFirst", DISPATCH_METHOD));
        m_started = true;
        if (!visited.get())
            return Next::Failed;
        GUID contactInterface;
        ComPtr<IDispatch> contact;
        // An item that does not answer the contact item interface is reported as NotContact, and
        // the walk can go on past it.
        if (!guidOf(kOutlookContactItemInterface, &contactInterface) ||
            FAILED(visited.get()->QueryInterface(contactInterface, reinterpret_cast<void**>(contact.out()))) ||
            !contact.get())
            return Next::NotContact;
        // The ComPtr gives up its reference to the new OutlookContact, which releases it from then
        // on.
        m_current = std::make_unique<OutlookContact>(contact.release());
        *item = m_current.get();
        return Next::Contact;
    }

private:
    ComPtr<IDispatch> m_items;
    std::unique_ptr<OutlookContact> m_current;
    bool m_started = false;
};

class OutlookFolder final : public SyncFolder
{
public:
    explicit OutlookFolder(IDispatch* folder) : m_folder(folder) {}
    std::unique_ptr<SyncItems> items() override
    {
        IDispatch* items = objectOf(m_folder.get(), L"Items", DISPATCH_PROPERTYGET);
        return items ? std::make_unique<OutlookItems>(items) : nullptr;
    }

private:
    ComPtr<IDispatch> m_folder;
};

class OutlookNamespace final : public SyncNamespace
{
public:
    explicit OutlookNamespace(IDispatch* ns) : m_ns(ns) {}
    std::unique_ptr<SyncFolder> defaultFolder(int kind) override
    {
        // A plain VT_I4 variant holds nothing to free, so it needs no Variant wrapper.
        VARIANT arg;
        VariantInit(&arg);
        arg.vt = VT_I4;
        arg.lVal = kind;
        IDispatch* folder = objectOf(m_ns.get(), L"GetDefaultFolder", DISPATCH_METHOD, &arg, 1);
        return folder ? std::make_unique<OutlookFolder>(folder) : nullptr;
    }

private:
    ComPtr<IDispatch> m_ns;
};

// COM stays initialised (single-threaded apartment) while the application object lives, and every
// Outlook object is released before it is uninitialised.
class ComApartment
{
public:
    // CoUninitialize runs only when initialisation succeeded, which keeps each successful
    // CoInitialize balanced.
    ComApartment() : m_initialised(SUCCEEDED(CoInitialize(nullptr))) {}
    ~ComApartment()
    {
        if (m_initialised)
            CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool m_initialised;
};

class OutlookApplication final : public SyncApplication
{
public:
    OutlookApplication(std::unique_ptr<ComApartment> apartment, IDispatch* application)
        : m_apartment(std::move(apartment)), m_application(application)
    {
    }
    // Releases the application before the members are destroyed, so it goes before the apartment
    // is uninitialised whatever the member order.
    ~OutlookApplication() override { m_application.reset(); }
    std::unique_ptr<SyncNamespace> getNamespace(const SyncText& type) override
    {
        Variant arg;
        arg.v.vt = VT_BSTR;
        // The BSTR is freed by the Variant's destructor after the call.
        arg.v.bstrVal = SysAllocStringLen(wide(type.c_str()), static_cast<UINT>(type.size()));
        if (!arg.v.bstrVal)
            return nullptr;
        IDispatch* ns = objectOf(m_application.get(), L"GetNamespace", DISPATCH_METHOD, &arg.v, 1);
        return ns ? std::make_unique<OutlookNamespace>(ns) : nullptr;
    }

private:
    std::unique_ptr<ComApartment> m_apartment; // destroyed last
    ComPtr<IDispatch> m_application;
};

IDispatch* startOutlook()
{
    GUID applicationClass;
    GUID applicationInterface;
    if (!guidOf(kOutlookApplicationClass, &applicationClass) ||
        !guidOf(kOutlookApplicationInterface, &applicationInterface))
        return nullptr;
    ComPtr<IUnknown> unknown;
    // OleRun puts the created object into its running state before it is asked for the application
    // interface; the IUnknown is released on return either way.
    if (FAILED(CoCreateInstance(applicationClass, nullptr, kClassContext, IID_IUnknown,
                                reinterpret_cast<void**>(unknown.out()))) ||
        FAILED(OleRun(unknown.get())))
        return nullptr;
    IDispatch* application = nullptr;
    // On success the caller owns the single reference of the returned interface.
    if (FAILED(unknown.get()->QueryInterface(applicationInterface, reinterpret_cast<void**>(&application))))
        return nullptr;
    return application;
}

} // namespace

// This build offers no cancel flag, so cancel checks never stop a read.
bool syncCancelled()
{
    return false;
}

std::unique_ptr<SyncApplication> createSyncApplication(int* error)
{
    // The apartment is created before Outlook is started. On failure it is destroyed with the
    // unique pointer, which uninitialises COM again; on success it moves into the application
    // object.
    auto apartment = std::make_unique<ComApartment>();
    IDispatch* application = startOutlook();
    if (!application) {
        *error = SYNC_ERR_NO_SOURCE;
        return nullptr;
    }
    *error = SYNC_OK;
    return std::make_unique<OutlookApplication>(std::move(apartment), application);
}
