#!/usr/bin/env node
// Installed entry of the MCP server.
import { runServer } from './src/server.js';

runServer();
