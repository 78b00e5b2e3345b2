export const kPageSizes = [5, 10, 20, 50] as const;

export function pageCount(total: number, pageSize: number): number {
  if (!(total > 0) || !(pageSize > 0)) return 1;
  return Math.max(1, Math.ceil(total / pageSize));
}

/** Up to five consecutive page numbers around the current one. */
export function pageButtons(page: number, pages: number): number[] {
  const count = Math.min(5, pages);
  const first = Math.max(1, Math.min(page - 2, pages - 4));
  return Array.from({ length: count }, (_, i) => first + i);
}
