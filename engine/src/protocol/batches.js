// Long tools run as batches under a caller-chosen id so cancel_batch can stop them.
import { ToolError } from '../errors.js';

export class BatchRegistry {
  #running = new Map();

  // Runs `work(signal)`; the signal fires on cancel_batch or when the request itself is cancelled.
  async run(batchId, requestSignal, work) {
    if (batchId === undefined || batchId === null || batchId === '') {
      return work(requestSignal ?? new AbortController().signal);
    }
    if (this.#running.has(batchId)) {
      throw new ToolError('BATCH_RUNNING', 'This batch identifier is already running. Wait for it to finish or cancel it first.');
    }
    const controller = new AbortController();
    this.#running.set(batchId, controller);
    const signal = requestSignal ? AbortSignal.any([requestSignal, controller.signal]) : controller.signal;
    try {
      return await work(signal, controller.signal);
    } finally {
      this.#running.delete(batchId);
    }
  }

  cancel(batchId) {
    const controller = this.#running.get(batchId);
    if (!controller) return false;
    controller.abort();
    return true;
  }

  isRunning(batchId) {
    return this.#running.has(batchId);
  }

  get size() {
    return this.#running.size;
  }
}
