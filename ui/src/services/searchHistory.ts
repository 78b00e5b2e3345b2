// The search history in local storage: newest first, at most five names.
export const kSearchHistoryKey = "quor-search-history";
const kLimit = 5;

type Store = Pick<Storage, "getItem" | "setItem">;

function defaultStore(): Store | undefined {
  try {
    return typeof localStorage === "undefined" ? undefined : localStorage;
  } catch {
    return undefined;
  }
}

export function readSearchHistory(store: Store | undefined = defaultStore()): string[] {
  let value: unknown;
  try {
    const text = store?.getItem(kSearchHistoryKey);
    if (text === null || text === undefined) return [];
    value = JSON.parse(text);
  } catch {
    return [];
  }
  if (!Array.isArray(value)) return [];
  return value.filter((entry): entry is string => typeof entry === "string").slice(0, kLimit);
}

export function pushSearchHistory(name: string, store: Store | undefined = defaultStore()): string[] {
  const next = [name, ...readSearchHistory(store).filter((entry) => entry !== name)].slice(0, kLimit);
  try {
    store?.setItem(kSearchHistoryKey, JSON.stringify(next));
  } catch {
    // Storage refused: the list still holds for this call's caller.
  }
  return next;
}
